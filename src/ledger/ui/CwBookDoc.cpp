/*
 * Builds account books (detail ledgers, activity books and cash flow books) one account page at a
 * time and turns them into table rows for screen and print. The opening settings come from the
 * template's saved texts, a dialog or a list of seven parameters, and end up as a list of pages.
 * BuildBook resolves the current page's account and fetches its records; the format methods derive
 * columns and headings from the resulting style; LoadData then formats the records into cells and
 * drops them. So the order is build, format, load, and Refresh follows it again. Settings the user
 * chose are kept apart from those in effect for the current page.
 */
#include "CwBookDoc.h"

#include "BusyWindow.h"
#include "CurrentUnitGuard.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerDocParts.h"
#include "LedgerSeams.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "Wbt.h"

#include <QHash>

#include <cmath>

namespace {

// A function-local static is created on first use, so the hook can be set at any point of program
// start. The reference lets SetOpenDialog replace the stored function in place.
CCwBookDoc::OpenDialog& BookOpenDialog()
{
    static CCwBookDoc::OpenDialog dialog;
    return dialog;
}

// The last two digits of a column type are its id, and a type of 100 or more marks the column as
// shown. Type 110 is thus the shown form of id 10, and the analysis columns of type 100 all have
// id 0.
int BookIdOf(const CFormItem& column)
{
    return column.nType % 100;
}

// Column ids of the book.
enum {
    // Debit, credit and balance each own five consecutive ids in the same order: quantity, unit
    // price, foreign amount, rate, amount. Credit amount is therefore 15 + 4 = 19. The auxiliary
    // codes take 50 to 54 and their names 55 to 59. New ids must stay between 1 and 99, because
    // types are split at 100 and 0 belongs to the analysis columns.
    BK_YEAR = 2, BK_MONTH = 3, BK_DAY = 4, BK_NUMBER = 5, BK_SUMMARY = 6, BK_OPERATOR = 7, BK_DIRECTION = 8,
    BK_BILL = 9, BK_DEBIT = 10, BK_CREDIT = 15, BK_BALANCE = 20, BK_AUX = 50, BK_AUX_NAME = 55
};

// The shown position of each id (first of it), and the shown analysis columns in order.
void BookColumnPositions(const CFormDefinition& def, QList<int>& positions, QList<int>* analysis = nullptr)
{
    // -1 stands for an id that is not shown; callers test for it before they touch a cell.
    positions = QList<int>(100, -1);
    int shown = 0;
    for (const CFormItem& c : def.aColumns) {
        if (c.nType < 100)
            continue;
        const int id = BookIdOf(c);
        // Analysis columns share id 0, so one entry in the table cannot hold them; their positions
        // go to the separate list, in row order.
        if (id == 0) {
            if (analysis)
                analysis->append(shown);
        } else if (positions[id] < 0) {
            positions[id] = shown;
        }
        // Duplicates and analysis columns are counted too, because the position is an index into
        // the row's cells and not a count of distinct ids.
        ++shown;
    }
}

// The direction word of a sign: "贷" credit, "平" zero, "借" debit.
QString BookDirectionWord(int sign)
{
    // The sign must be -1, 0 or 1, as it is used as an index: -1 takes character 0, 0 takes
    // character 1, 1 takes character 2.
    return QStringLiteral("贷平借").mid(sign + 1, 1);
}

// QStringList::value gives an empty string for an index past the end, so a short list reads as
// empty parameters.
QString BookParam(const QStringList& list, int i)
{
    return list.value(i);
}

} // namespace

// Writes an amount without trailing zeros by splitting whole cents with integer arithmetic, which
// keeps binary fractions out of the text. 12.5 becomes 1250 cents and "12.5", 12.05 becomes
// "12.05", 12 becomes "12".
QString BookAmountText(double value)
{
    const double scaled = value * 100.0;
    const double cents = std::round(scaled);
    // Values that are not whole cents, such as 0.125 with 12.5 cents, go to the general formatter
    // so that no digit is lost. Below 1e15 a double still holds whole numbers exactly and the
    // conversion to qint64 cannot overflow.
    if (std::fabs(scaled - cents) >= 5e-5 || std::fabs(cents) >= 1e15)
        return DoubleToText(value);
    qint64 c = qint64(cents);
    const bool negative = c < 0;
    if (negative)
        c = -c;
    QString text = QString::number(c / 100);
    const int fraction = int(c % 100);
    if (fraction != 0) {
        text += QLatin1Char('.');
        text += QLatin1Char(char('0' + fraction / 10));
        // The tens digit is written even when it is 0 and the units digit only when it is not: 5
        // cents give ".05", 50 cents give ".5".
        if (fraction % 10 != 0)
            text += QLatin1Char(char('0' + fraction % 10));
    }
    if (negative && c != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

// Spreads the analysis columns of a multi-column book over column pages. The value first is one
// more than the number of analysis columns on page 0. With 10 columns, first 4 and repeat on, page
// 0 holds 3 columns, page 1 holds 4 and page 2 the last 3.
CBookColumnPages LayoutBookColumnPages(int columns, int first, bool repeat, int page)
{
    const int d = repeat ? 1 : 0;
    // A later page gains four columns when date and summary are not repeated on it: with i = 4 it
    // holds 8, otherwise 4. The minimum of 1 keeps the division below from dividing by zero.
    auto width = [d](int i) { return std::max(1, i + 4 - 4 * d); };
    auto pages = [&](int i) {
        if (columns <= i - 1)
            return 1;
        const int rest = columns - i + 1;
        // Rounds up, so a started page counts as a whole one: 7 remaining columns at 4 per page
        // make 2 later pages, 3 pages in all.
        return 1 + (rest + width(i) - 1) / width(i);
    };
    CBookColumnPages out;
    first = std::max(1, first);
    out.pages = pages(first);
    int m = first;
    // Narrows page 0 as long as the page count stays the same, which moves columns to later pages
    // that have room. With 6 columns, first 4 and no repeat, 4, 3 and 2 all give two pages but 1
    // gives three, so it stops at 2: one column on page 0 and five on page 1.
    while (m > 1 && pages(m - 1) == out.pages)
        --m;
    out.firstCount = m;
    int c = page;
    int s = c <= 0 ? 0 : (m - 1) + width(m) * (c - 1);
    // A page before the first or past the last falls back to page 0. This matters when the page
    // number was kept from an account with more columns; the caller must take over the page
    // returned in the result.
    if (c < 0 || s >= columns) {
        c = 0;
        s = 0;
    }
    const int e = std::min(columns, c == 0 ? m - 1 : (m - 1) + width(m) * c);
    out.page = c;
    out.start = s;
    out.count = std::max(0, e - s);
    return out;
}

CCwBookDoc::CCwBookDoc()
{
    // Each row carries this many hidden cells behind its shown ones. FormatRow writes them and
    // RowKind reads them back.
    m_nExtraCells = HIDDEN_CELLS;
}

CCwBookDoc::~CCwBookDoc() = default;

// The hook is shared by all books. The previous one is returned so that a caller can put it back
// afterwards.
CCwBookDoc::OpenDialog CCwBookDoc::SetOpenDialog(OpenDialog dialog)
{
    OpenDialog previous = BookOpenDialog();
    BookOpenDialog() = std::move(dialog);
    return previous;
}

// ===== Opening ===================================================================================

void CCwBookDoc::LoadOpenParams()
{
    // Restores the settings that SaveOpenMode wrote. The two methods must use the same index for
    // the same setting. The last digit of the form number picks the kind: 5 is an activity book, 8
    // a cash flow book, the others a standard book.
    const int type = m_entry.nForm % 10;
    m_nKind = type == 5 ? KIND_ACTIVITY : (type == 8 ? KIND_CASH_FLOW : KIND_STANDARD);
    if (m_nModule <= 0)
        m_nModule = m_entry.nModule > 0 ? m_entry.nModule : 1;
    m_nExtraCells = HIDDEN_CELLS;
    // The entries are read by plain index up to 25, so the list needs at least 26 texts. The
    // callback sets text 23, the range option, to "1".
    const QStringList list = LoadLedgerOpenTexts(m_pTemplate, kParameterCount,
                                                 [](QStringList& texts) { texts[23] = QStringLiteral("1"); });
    m_chosen.Clear();
    m_chosen.KNO = BookParam(list, 0);
    for (int i = 0; i < 5; ++i)
        m_chosen.K[i] = BookParam(list, 1 + i);
    // The chosen auxiliary, style and column source settings are what gets saved and shown in the
    // dialog. The fields without "Chosen" hold what BuildBook made of them for one account, so one
    // account's result does not change the next one's start.
    m_bAuxBookChosen = TextToInt(list[6], 0);
    m_bPeriodGiven = TextToInt(list[7], 0);
    m_bWithSubAccounts = TextToInt(list[8], 0);
    m_bIncludeUnreviewed = TextToInt(list[9], 0);
    m_bHideEmptyColumns = TextToInt(list[10], 0);
    m_bRepeatDateSummary = TextToInt(list[11], 0);
    m_nStyleChosen = TextToInt(list[12], -1);
    m_nStyle = 0;
    m_nColumnSourceChosen = TextToInt(list[13], -1);
    m_nFirstPageColumns = TextToInt(list[14], 4);
    m_strYear = list[15];
    m_strMonths[0] = list[16];
    m_strMonths[1] = list[17];
    OutputMode = TextToInt(list[18], 0);
    m_strSummaryFilter = list[19];
    m_strAmountRange[0] = list[20];
    m_strAmountRange[1] = list[21];
    m_nRangeOption = TextToInt(list[23], 0);
    m_strDays[0] = list[24];
    m_strDays[1] = list[25];
    m_bAuxBook = m_bAuxBookChosen;

    // The carry flag and the page positions start afresh with every opening instead of being taken
    // from the list.
    m_nCarryFlag = -1;
    m_nPage = 0;
    m_nColumns = m_nDebitColumns = m_nColumnPages = m_nColumnPage = 0;
    m_nFirstColumn = m_nShownAnalysis = m_nShownDebit = m_nAnalysisPosition = m_nFirstPageEffective = 0;
    // -1 means that no auxiliary code has been seen at this position yet; NoteGroupDigits replaces
    // it by a group digit or by -2 for mixed groups.
    for (int& g : m_groupDigits)
        g = -1;
    m_strCardAccount.clear();
    m_pages.clear();
    m_line.Clear();
    m_line.F = 1;
    m_account = CCwPrj(m_nModule);
    for (CCwPrj& a : m_aux)
        a = CCwPrj(-1);
    CCwPrj::GetAuxGroups(m_pDb, m_auxGroups);
}

// Stores the settings as a list of texts on the template, at the indexes LoadOpenParams reads. The
// chosen values are written, not those resolved for the current account.
void CCwBookDoc::SaveOpenMode()
{
    QStringList list;
    // The list is filled to its full length first, because the assignments below go by index;
    // entries that are not assigned stay empty.
    for (int i = 0; i < kParameterCount; ++i)
        list.append(QString());
    list[0] = m_chosen.KNO;
    for (int i = 0; i < 5; ++i)
        list[1 + i] = m_chosen.K[i];
    list[6] = QString::number(m_bAuxBookChosen);
    list[7] = QString::number(m_bPeriodGiven);
    list[8] = QString::number(m_bWithSubAccounts);
    list[9] = QString::number(m_bIncludeUnreviewed);
    list[10] = QString::number(m_bHideEmptyColumns);
    list[11] = QString::number(m_bRepeatDateSummary);
    list[12] = QString::number(m_nStyleChosen);
    list[13] = QString::number(m_nColumnSourceChosen);
    list[14] = QString::number(m_nFirstPageColumns);
    list[15] = m_strYear;
    list[16] = m_strMonths[0];
    list[17] = m_strMonths[1];
    list[18] = QString::number(OutputMode);
    list[19] = m_strSummaryFilter;
    list[20] = m_strAmountRange[0];
    list[21] = m_strAmountRange[1];
    list[23] = QString::number(m_nRangeOption);
    list[24] = m_strDays[0];
    list[25] = m_strDays[1];
    list[26] = QString::number(m_nCarryFlag);
    if (m_pTemplate)
        m_pTemplate->m_openModes = list;
    // The base class runs after the list has been put on the template.
    CKxDoc::SaveOpenMode();
}

// Opens a one-page detail book without the dialog. The parameters are the unit, the account code
// and the five auxiliary codes, in this order; any other number of them is refused before anything
// is changed.
bool CCwBookDoc::OpenWithParameters(const QStringList& parameters)
{
    if (parameters.size() != 7)
        return false;
    SetUnit(parameters[0]);
    m_bUnitChosen = 1;
    CVoucherLine line;
    line.KNO = parameters[1];
    for (int i = 0; i < 5; ++i)
        line.K[i] = parameters[2 + i];
    m_chosen = line;
    m_nColumnSourceChosen = -1;
    // The presence of auxiliary codes alone decides whether an auxiliary book is wanted.
    m_bAuxBook = m_bAuxBookChosen = line.HasAuxiliaryCodes() ? 1 : 0;
    m_bPeriodGiven = 0;
    m_bWithSubAccounts = 0;
    m_bIncludeUnreviewed = 1;
    // -1 leaves the style open: BuildBook passes it to ResolveBookAccount and takes style 0 if it
    // is still negative afterwards.
    m_nStyle = m_nStyleChosen = -1;
    OutputMode = OUTPUT_DETAIL;
    m_pages.append(line);
    return true;
}

bool CCwBookDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    return AskOpenParams();
}

// Hands the present settings to the dialog in one value object, which the dialog changes in place,
// and copies back those that the book kind uses. Until the dialog has accepted, this method
// changes no member, so a cancel keeps the earlier settings.
bool CCwBookDoc::AskOpenParams()
{
    CBookOpenValues v;
    v.line = m_chosen;
    v.withSubAccounts = m_bWithSubAccounts;
    v.auxBook = m_bAuxBookChosen;
    v.periodGiven = m_bPeriodGiven;
    v.includeUnreviewed = m_bIncludeUnreviewed;
    v.hideEmptyColumns = m_bHideEmptyColumns;
    v.repeatDateSummary = m_bRepeatDateSummary;
    v.columnSource = m_nColumnSourceChosen;
    v.style = m_nStyleChosen;
    v.firstPageColumns = m_nFirstPageColumns;
    v.year = m_strYear;
    v.months[0] = m_strMonths[0];
    v.months[1] = m_strMonths[1];
    v.days[0] = m_strDays[0];
    v.days[1] = m_strDays[1];
    v.rangeOption = m_nRangeOption;
    v.carryFlag = m_nCarryFlag;
    v.summaryFilter = m_strSummaryFilter;
    v.amountRange[0] = m_strAmountRange[0];
    v.amountRange[1] = m_strAmountRange[1];
    // A cash flow book keeps its whole list of item codes in KNO, so the list can be offered again
    // here.
    v.itemCodes = m_chosen.KNO;

    const int dialog = m_nKind == KIND_ACTIVITY ? 772 : (m_nKind == KIND_CASH_FLOW ? 789 : 771);
    const OpenDialog& run = BookOpenDialog();
    // Without its dialog a book cannot be asked for: it is not opened, as after a cancel.
    if (!run || !run(dialog, *this, v))
        return false;

    m_pages.clear();
    m_nStyle = 0;
    if (m_nKind == KIND_STANDARD) {
        m_chosen = v.line;
        m_bWithSubAccounts = v.withSubAccounts;
        m_bAuxBook = m_bAuxBookChosen = v.auxBook;
        m_bPeriodGiven = v.periodGiven;
        m_bIncludeUnreviewed = v.includeUnreviewed;
        m_bHideEmptyColumns = v.hideEmptyColumns;
        m_bRepeatDateSummary = v.repeatDateSummary;
        m_nColumnSourceChosen = v.columnSource;
        m_nStyle = m_nStyleChosen = v.style;
        m_nFirstPageColumns = v.firstPageColumns;
        m_strYear = v.year;
        m_strMonths[0] = v.months[0];
        m_strMonths[1] = v.months[1];
        m_strDays[0] = v.days[0];
        m_strDays[1] = v.days[1];
        m_nRangeOption = v.rangeOption;
        m_nCarryFlag = v.carryFlag;
        // A standard book takes its pages from the dialog and may get several accounts, while an
        // activity book always has exactly one page.
        m_pages = v.accounts;
    } else if (m_nKind == KIND_ACTIVITY) {
        m_chosen = v.line;
        m_bAuxBook = m_bAuxBookChosen = v.auxBook;
        m_bPeriodGiven = v.periodGiven;
        m_bIncludeUnreviewed = v.includeUnreviewed;
        m_strYear = v.year;
        m_strMonths[0] = v.months[0];
        m_strMonths[1] = v.months[1];
        m_strDays[0] = v.days[0];
        m_strDays[1] = v.days[1];
        m_strSummaryFilter = v.summaryFilter;
        m_strAmountRange[0] = v.amountRange[0];
        m_strAmountRange[1] = v.amountRange[1];
        m_nRangeOption = v.rangeOption;
        // An activity book has a fixed shape: detail rows, style 0, no sub-accounts. The values
        // are set here so that leftovers from the saved settings have no effect.
        m_bWithSubAccounts = 0;
        m_nStyle = m_nStyleChosen = 0;
        OutputMode = OUTPUT_DETAIL;
        m_pages.append(m_chosen);
    } else {
        m_chosen.Clear();
        // The codes are kept as one text for saving and for the next dialog, and are split into
        // pages further down.
        m_chosen.KNO = v.itemCodes;
        m_strYear = v.year;
        m_strMonths[0] = v.months[0];
        m_strMonths[1] = v.months[1];
        m_strDays[0] = v.days[0];
        m_strDays[1] = v.days[1];
        m_bPeriodGiven = v.periodGiven;
        m_bIncludeUnreviewed = v.includeUnreviewed;
        m_nRangeOption = v.rangeOption;
        m_bAuxBook = m_bAuxBookChosen = 0;
        m_bWithSubAccounts = 0;
        m_nStyle = m_nStyleChosen = 0;
        m_strSummaryFilter.clear();
        m_strAmountRange[0].clear();
        m_strAmountRange[1].clear();
        OutputMode = OUTPUT_DETAIL;
        // One page is made per code, in the order typed. Blanks and empty parts are dropped, so
        // "11; 12;;" gives two pages; a code entered twice gives two pages as well.
        for (const QString& code : v.itemCodes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            CVoucherLine page;
            page.KNO = code.trimmed();
            if (!page.KNO.isEmpty())
                m_pages.append(page);
        }
    }
    // This is reached with no pages when the dialog returned no accounts or the item list held
    // nothing but separators.
    if (m_pages.isEmpty()) {
        KxMessageBox(QStringLiteral("无账簿记录！"), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// ===== Building a page ===========================================================================

int CCwBookDoc::DetailFlagFor(int outputMode) const
{
    // The two explicit modes decide directly. Any other mode leaves it to the account: a
    // multi-column book or a level indicator below 2 gives detail rows, and a standard layout with
    // indicator 3 gives month rows only.
    if (outputMode == OUTPUT_DETAIL)
        return 1;
    if (outputMode == OUTPUT_SUMMARY)
        return 0;
    return IsMultiColumn() || m_nLevelIndicator < 2 ? 1 : 0;
}

// Finds the item's name and derives the level indicator from the item list: 0 for an unknown code,
// 1 for an item with nothing below it, 2 for exactly one item below, 3 for more.
void CCwBookDoc::BuildCashFlowPage()
{
    m_nLevelIndicator = 0;
    m_account.NameValue().clear();
    CKxTabArray items;
    ICashFlowItems* cashFlow = CashFlowItems();
    if (cashFlow && cashFlow->LoadAllItems(m_pDb, items) > 0) {
        const QString code = m_line.KNO;
        int below = 0;
        bool found = false;
        for (int i = 0; i < items.GetSize(); ++i) {
            const QString other = items[i].CodeValue().trimmed();
            if (other == code) {
                found = true;
                // Items at any depth count as below, since only the code prefix is compared. For
                // item "11", both "1101" and "110101" count, which gives indicator 3.
                m_account.NameValue() = items[i].NameValue();
            } else if (other.startsWith(code) && other.size() > code.size()) {
                ++below;
            }
        }
        if (found)
            m_nLevelIndicator = below == 0 ? 1 : (below == 1 ? 2 : 3);
    }
    // These overwrite whatever the settings say: cash flow pages have no auxiliary side, use style
    // 0 and keep the sign of their balances.
    m_nStyle = 0;
    m_line.F = 1;
    m_bAuxBook = 0;
}

// Reads the information card shown above the book. It applies only to level indicator 1 outside
// cash flow books, so BuildBook must have set the indicator before. Otherwise both card lists stay
// empty and the heading uses plain account notes.
void CCwBookDoc::LoadCard()
{
    m_cardFields.clear();
    m_cardValues.clear();
    if (m_nKind == KIND_CASH_FLOW || m_nLevelIndicator != 1)
        return;
    const QString code = m_line.KNO;
    // The card root is kept between pages and is searched again only when the new account does not
    // lie under it. With root "1002" kept, a move from "100201" to "100202" needs no search.
    if (m_strCardAccount.isEmpty() || !code.startsWith(m_strCardAccount)) {
        const QString unit = GetUnitCode();
        m_strCardAccount = CCwPrj(m_nModule).GetFirstAccountByProperty(m_pDb, m_nModule, code, CCwPrj::P_INFO_ROOT, 1,
                                                                        &unit);
    }
    // The prefix is tested again after the search, because the code found may be empty or belong
    // to another branch.
    if (m_strCardAccount.isEmpty() || !code.startsWith(m_strCardAccount))
        return;
    CBookCardField::LoadCard(m_pDb, m_nModule, m_strCardAccount, &m_cardFields);
    // The fields are the card root's; the values are the account's own.
    QList<CBookCardValue> values;
    CBookCardValue::LoadForCode(m_pDb, m_nModule, code, GetUnitCode(), &values);
    for (int i = 0; i < m_cardFields.size(); ++i) {
        const CBookCardField& field = m_cardFields[i];
        QString stored;
        for (const CBookCardValue& v : values) {
            if (v.rn == field.rn && v.KNO == code)
                stored = field.lb >= CBookCardField::Text ? v.sv : DoubleToText(v.dv);
        }
        // A value is appended for every field, also when none is stored, so that both lists keep
        // the same indexes; SetModulePrintVariables pairs them by index.
        m_cardValues.append(field.FormatValue(stored));
    }
}

// Finds out whether all auxiliary codes at a position belong to one group, which their first digit
// tells. Codes "3001" and "3002" give 3; a following "4001" turns it into -2, and it then stays
// there. Results carry over to the next page built until LoadOpenParams resets them. LoadFormat
// uses them for the column headings.
void CCwBookDoc::NoteGroupDigits()
{
    for (const CBookRow& row : m_bookRows) {
        for (int k = 0; k < 5; ++k) {
            const QString& code = row.strAux[k];
            // A code of one character has no item behind its group digit and tells nothing; a
            // position already found mixed needs no further look.
            if (code.size() <= 1 || m_groupDigits[k] == -2)
                continue;
            const int digit = code.at(0).isDigit() ? code.at(0).digitValue() : -2;
            if (m_groupDigits[k] == -1)
                m_groupDigits[k] = digit;
            else if (m_groupDigits[k] != digit)
                m_groupDigits[k] = -2;
        }
    }
}

// Prepares everything that depends on the current account: effective style, card, records, column
// pages and title. The formats read these results, so they have to be made after this call.
void CCwBookDoc::BuildBook()
{
    CBusyWindow busy;
    // The book is built under its own unit; the other windows keep theirs.
    CCurrentUnitGuard unit(GetUnitCode());
    m_line = CurrentPage();
    m_line.F = 1;
    m_account = CCwPrj(m_nKind == KIND_CASH_FLOW ? 0 : m_nModule);
    m_account.CodeValue() = m_line.KNO;
    m_nColumnSource = -1;
    m_nAccountLevel = 0;
    // Module 2 has a book number of its own and all other modules use 1. FormatRow writes the same
    // number into the hidden source cell.
    const int book = m_nModule == 2 ? 2 : 1;
    CLedgerBookContext context(m_pDb, book);

    if (m_nKind == KIND_CASH_FLOW) {
        BuildCashFlowPage();
    } else {
        // The style and the two locals start from the chosen settings on every page. What the call
        // leaves in them becomes the effective setting, and the chosen values stay untouched.
        m_nStyle = m_nStyleChosen;
        bool auxBook = m_bAuxBookChosen != 0;
        int columnSource = m_nColumnSourceChosen;
        int family = 0;
        int error = 0;
        context.ResolveBookAccount(PageCount() > 1, &family, auxBook, m_nStyle, columnSource, m_line, m_account,
                                   m_aux, &error);
        // Result 1 and results 10 to 14 set the indicator to 0. Without an indicator the page has
        // no card, no account level and no account notes in its heading.
        m_nLevelIndicator = error == 1 || (error >= 10 && error < 15) ? 0 : family;
        if (m_nStyle < 0)
            m_nStyle = 0;
        m_bAuxBook = auxBook ? 1 : 0;
        m_nColumnSource = columnSource;
        if (m_nLevelIndicator > 0) {
            int parents = 0;
            CCwPrj(m_nModule).LoadAccountFamily(m_pDb, m_nModule, m_line.KNO, false, &parents);
            // This is the number of accounts above this one, so 0 is a top-level account.
            m_nAccountLevel = parents;
        }
    }
    // The card and the detail flag both depend on the level indicator, and the flag also on the
    // style, so they follow the account's resolution.
    LoadCard();
    m_bDetail = DetailFlagFor(OutputMode);

    CBookRequest request;
    request.mode = m_nKind;
    request.monthRowsOnly = m_bDetail == 0;
    request.pageStyle = m_nStyle;
    request.includeUnreviewed = m_bIncludeUnreviewed != 0;
    request.periodGiven = m_bPeriodGiven != 0;
    request.auxBook = m_bAuxBook != 0;
    request.carryFlag = m_nCarryFlag;
    // An empty year means the current year of the operating environment, and empty months mean the
    // whole year from 01 to 12.
    request.year = m_strYear.isEmpty() ? QString::number(GetAppEnvironment().m_nPY) : m_strYear;
    request.months[0] = m_strMonths[0].isEmpty() ? QStringLiteral("01") : m_strMonths[0];
    request.months[1] = m_strMonths[1].isEmpty() ? QStringLiteral("12") : m_strMonths[1];
    request.days[0] = m_strDays[0];
    request.days[1] = m_strDays[1];
    request.account = m_line;
    request.auxColumn = m_nColumnSource;
    request.hideEmptyColumns = m_bHideEmptyColumns != 0;
    request.summaryFilter = m_strSummaryFilter;
    request.amountRange[0] = m_strAmountRange[0];
    request.amountRange[1] = m_strAmountRange[1];
    m_bookRows.clear();
    // An unknown cash flow item is not queried and yields a book without rows. The other kinds are
    // queried whatever their indicator is.
    if (m_nKind != KIND_CASH_FLOW || m_nLevelIndicator > 0)
        context.BuildBookRows(request, m_bookRows);
    // The request also carries results back: the analysis columns found and how many of them are
    // debit columns. They are valid only after BuildBookRows has run.
    m_columnRecords = request.columnAccounts;
    m_nDebitColumns = request.debitColumnCount;
    m_nColumns = int(m_columnRecords.size());

    // Column pages need the counts just taken. Group digits serve the auxiliary columns, which a
    // multi-column book does not have.
    if (IsMultiColumn())
        LayoutColumnPages();
    else
        NoteGroupDigits();

    if (m_nKind == KIND_STANDARD) {
        m_strBookTitle = QStringLiteral("明细账");
        bool longCode = false;
        for (const QString& k : m_line.K)
            longCode = longCode || k.size() > 1;
        // Only a style 0 book without real auxiliary codes is named by its level. In module 1 a
        // top-level account gives the general ledger; otherwise the level counts from 1, so an
        // account with one parent is a second-level book.
        if (m_nStyle == 0 && !longCode) {
            if (m_nModule == 1 && m_nAccountLevel == 0)
                m_strBookTitle = QStringLiteral("总分类账");
            else
                m_strBookTitle = NumberToChineseDigits(m_nAccountLevel + 1) + QStringLiteral("级明细账");
        }
    }
}

// Gives the number of column pages a trial value would lead to, without changing the current
// layout.
int CCwBookDoc::ColumnPagesFor(int first) const
{
    return LayoutBookColumnPages(m_nColumns, first, m_bRepeatDateSummary != 0, 0).pages;
}

// Takes over the layout for the current column page and splits its columns into debit and credit.
// The columns run through debit first: with 5 debit columns and a page showing columns 3 to 6, two
// are debit and two are credit.
void CCwBookDoc::LayoutColumnPages()
{
    const CBookColumnPages layout =
        LayoutBookColumnPages(m_nColumns, m_nFirstPageColumns, m_bRepeatDateSummary != 0, m_nColumnPage);
    m_nColumnPages = layout.pages;
    m_nFirstPageEffective = layout.firstCount;
    // The page may come back as 0 if the one asked for does not exist for this account.
    m_nColumnPage = layout.page;
    m_nFirstColumn = layout.start;
    m_nShownAnalysis = layout.count;
    const int end = layout.start + layout.count;
    if (layout.start >= m_nDebitColumns)
        m_nShownDebit = 0;
    else if (end >= m_nDebitColumns)
        m_nShownDebit = m_nDebitColumns - layout.start;
    else
        m_nShownDebit = layout.count;
}

// ===== Format ====================================================================================

int CCwBookDoc::GetFormId()
{
    // The form number joins the style with the period setting: style 2 is 2 with a given period
    // and 1002 without. The column methods take it apart again with % 1000 and / 1000.
    return m_bPeriodGiven ? m_nStyle : m_nStyle + 1000;
}

void CCwBookDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    // With three heading rows a group title gets row 1 and the titles below it get rows 2 and 3.
    definition.nTopNum = 3;
    if (m_nKind == KIND_ACTIVITY)
        definition.sName = QStringLiteral("活动账簿");
    else if (m_nKind == KIND_CASH_FLOW)
        definition.sName = QStringLiteral("现金流量账");
    else
        definition.sName = QStringLiteral("#co_name#book_name");
}

bool CCwBookDoc::UseStoredFormat(int part)
{
    // A multi-column book's columns and heading follow the page's analysis columns.
    return !IsMultiColumn() || part == 0 || part == 3;
}

// Puts the real group name in place of the numbered auxiliary headings after the base class has
// loaded the format. It relies on the digits noted by BuildBook.
void CCwBookDoc::LoadFormat()
{
    CKxDoc::LoadFormat();
    for (int k = 0; k < 5; ++k) {
        const int g = m_groupDigits[k];
        // Positions without codes or with mixed groups keep their numbered headings, since no
        // single group name would fit.
        if (g < 0)
            continue;
        const QString name = m_auxGroups.value(g).NameValue();
        for (CFormItem& c : m_def.aColumns) {
            c.sFormula.replace(QStringLiteral("辅助科目名称%1").arg(k + 1), name + QStringLiteral("名称"));
            c.sFormula.replace(QStringLiteral("辅助%1").arg(k + 1), name);
        }
    }
}

// Lists the columns for the current style and column page, lets the base class work on them, and
// then moves the analysis columns to their place. The column page must already be laid out, as its
// number of analysis columns is used here.
void CCwBookDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    const bool multi = IsMultiColumn();
    definition.AddColumn(BK_YEAR, 404, 0, 0, QStringLiteral("年/STRING/MID"));
    definition.AddColumn(BK_MONTH, 202, 0, 0, QStringLiteral("月/STRING/MID"));
    definition.AddColumn(BK_DAY, 202, 0, 0, QStringLiteral("日/STRING/MID"));
    if (m_nModule == 7) {
        definition.AddColumn(BK_NUMBER, 909, 0, 0, QStringLiteral("凭证\\号码/STRING/LEFT"));
    } else {
        QList<CVoucherCategory> categories;
        int c = 0;
        if (CVoucherCategory::LoadVoucherCategories(m_pDb, &categories) > 0) {
            for (const CVoucherCategory& category : categories)
                c = std::max(c, int(category.CNO.trimmed().size()));
        }
        // The width follows the longest category code plus four. The factor 101 writes the number
        // twice, in the same pattern as the fixed widths: a code of 2 characters gives 6 and thus
        // 606.
        definition.AddColumn(BK_NUMBER, (c + 4) * 101, 0, 0, QStringLiteral("凭证\\号码/STRING/MID"));
    }
    if (m_nModule == 2)
        definition.AddColumn(100 + BK_BILL, 1515, 0, 0, QStringLiteral("票据号/STRING/LEFT"));
    if (!multi) {
        for (int k = 0; k < 5; ++k)
            definition.AddColumn(BK_AUX + k, 1010, 0, 0, QStringLiteral("辅助%1/STRING/LEFT").arg(k + 1));
        for (int k = 0; k < 5; ++k)
            definition.AddColumn(BK_AUX_NAME + k, 2020, 0, 0, QStringLiteral("辅助科目名称%1/STRING/LEFT").arg(k + 1));
    }
    definition.AddColumn(BK_SUMMARY, 4040, 0, 0, QStringLiteral("摘        要/STRING/LEFT/0000"));
    const QString sides[2] = {QStringLiteral("借方"), QStringLiteral("贷方")};
    for (int side = 0; side < 2; ++side) {
        const int base = side == 0 ? BK_DEBIT : BK_CREDIT;
        definition.AddColumn(base, 1010, 0, 6, sides[side] + QStringLiteral("数量/NUMBER/RIGHT"));
        // Prices and rates are added with 100, which marks them as shown, while quantities and
        // amounts are added by their plain id.
        definition.AddColumn(100 + base + 1, 1010, 2, 6, sides[side] + QStringLiteral("单价/NUMBER/RIGHT/000"));
        definition.AddColumn(base + 2, 1010, 2, 6, sides[side] + QStringLiteral("外币/NUMBER/RIGHT"));
        definition.AddColumn(100 + base + 3, 1010, 0, 6, sides[side] + QStringLiteral("汇率/NUMBER/RIGHT/000"));
        definition.AddColumn(base + 4, 1212, 2, 2, sides[side] + QStringLiteral("金额/NUMBER/RIGHT"));
    }
    const int form = GetFormId() % 1000;
    // The direction column also decides how FormatRow writes balances: with it they are unsigned
    // beside a direction word, without it they are signed relative to the account's normal side.
    const bool directionShown = m_nKind != KIND_CASH_FLOW && (form == 0 || form == 1 || form == 3);
    definition.AddColumn(directionShown ? 100 + BK_DIRECTION : BK_DIRECTION, 303, 0, 0,
                         QStringLiteral("余额方向/STRING/MID/0000"));
    definition.AddColumn(BK_BALANCE, 1010, 0, 6, QStringLiteral("数量余额/NUMBER/RIGHT"));
    definition.AddColumn(100 + BK_BALANCE + 1, 1010, 2, 6, QStringLiteral("余额单价/NUMBER/RIGHT/000"));
    definition.AddColumn(BK_BALANCE + 2, 1010, 2, 6, QStringLiteral("外币余额/NUMBER/RIGHT"));
    definition.AddColumn(100 + BK_BALANCE + 3, 1010, 0, 6, QStringLiteral("余额汇率/NUMBER/RIGHT/000"));
    definition.AddColumn(BK_BALANCE + 4, 1212, 2, 2, QStringLiteral("金额余额/NUMBER/RIGHT"));
    if (multi) {
        // These columns are alike in type and title; only their order tells them apart. The k-th
        // one shows analysis column m_nFirstColumn + k, in the headings as well as in the rows.
        for (int k = 0; k < m_nShownAnalysis; ++k)
            definition.AddColumn(100, 1010, 2, 2, QStringLiteral("栏子目/NUMBER/RIGHT"));
    }
    definition.AddColumn(BK_OPERATOR, 303, 0, 0, QStringLiteral("操\\作\\员/STRING/MID"));
    // The regrouping below works on the columns as the base class leaves them, so this call comes
    // first.
    CKxDoc::MakeDefaultColumns(definition);
    if (!multi)
        return;
    // The analysis columns stand after the balance on the first column page, after the summary
    // on later pages that repeat it, and at the start of the row otherwise.
    int shown = 0;
    m_nAnalysisPosition = 0;
    QList<CFormItem> analysis;
    QList<CFormItem> others;
    for (const CFormItem& c : definition.aColumns)
        (c.nType == 100 ? analysis : others).append(c);
    // Without an anchor, or when the anchor column is not shown, the analysis columns go to the
    // front and both positions stay 0.
    const int after = m_nColumnPage == 0 ? BK_BALANCE + 4 : (m_bRepeatDateSummary ? BK_SUMMARY : -1);
    int insertAt = 0;
    for (int i = 0; i < others.size(); ++i) {
        if (others[i].nType >= 100)
            ++shown;
        if (after >= 0 && BookIdOf(others[i]) == after && others[i].nType >= 100) {
            // Two counts are needed: insertAt is an index among all columns, hidden ones included,
            // while m_nAnalysisPosition counts shown columns only.
            insertAt = i + 1;
            m_nAnalysisPosition = shown;
        }
    }
    definition.aColumns = others.mid(0, insertAt) + analysis + others.mid(insertAt);
}

// Answers 0, 1 or 2 for a column from its id, the style and the column page. Style 0 gives 1 to
// amounts, 1 to quantities, 2 to both, 3 to foreign amounts, 4 to foreign and local amounts, and 5
// to all three. A price gets 2 where quantity and amount both get 1, and a rate where foreign and
// local amount do.
int CCwBookDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    const int id = BookIdOf(definition.aColumns.value(position));
    const int style = GetFormId() % 1000;
    const bool later = IsLaterColumnPage();
    switch (id) {
    case BK_YEAR:
        if (later)
            return m_bRepeatDateSummary && !m_bPeriodGiven ? 1 : 0;
        // This gives 1 without a given period and 0 with one. With a period the year stands in the
        // heading over month and day instead.
        return GetFormId() / 1000;
    case BK_MONTH:
    case BK_DAY:
    case BK_NUMBER:
    case BK_SUMMARY:
        return later && !m_bRepeatDateSummary ? 0 : 1;
    case BK_OPERATOR:
        return IsMultiColumn() ? 0 : 2;
    case BK_DIRECTION:
        return m_nKind == KIND_CASH_FLOW ? 0 : 2;
    case 10: case 15: case 20:
        return style == 1 || style == 2 || style == 5 ? 1 : 0;
    case 11: case 16: case 21:
        return style == 2 || style == 5 ? 2 : 0;
    case 12: case 17: case 22:
        return style == 3 || style == 4 || style == 5 ? 1 : 0;
    case 13: case 18: case 23:
        return style == 4 || style == 5 ? 2 : 0;
    case 14: case 19:
        return style == 0 || style == 2 || style == 4 || style == 5 ? 1 : 0;
    case 24:
        // A multi-column book has its running balance on the first column page only.
        if (IsMultiColumn())
            return m_nColumnPage == 0 ? 1 : 0;
        return style == 0 || style == 2 || style == 4 || style == 5 ? 1 : 0;
    default:
        return 2;
    }
}

void CCwBookDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    // Removing from the end keeps the indexes of the notes still to be visited valid.
    for (int i = int(definition.aNotes.size()) - 1; i >= 0; --i)
        definition.aNotes.removeAt(i);
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管"), QStringLiteral("会计主管：#co_manager"));
    definition.AddHeadNote(1, 0, 50, 1, 0, QStringLiteral("打印员"), QStringLiteral("打印：#cur_opr_name"));
    definition.AddHeadNote(1, 0, 88, 1, 0, QStringLiteral("页码"), QStringLiteral("#normal_print第 #printstartpage 页"));
    definition.AddHeadNote(1, 0, 89, 1, 0, QStringLiteral("套打页码"), QStringLiteral("#print_without_line#printstartpage"));
}

// Builds the column headings from blocks, each given by first column, first row, last column, last
// row and text, with columns and rows counted from 1. Titles over several columns are used only
// where those columns stand side by side; otherwise each column gets a block of its own.
void CCwBookDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    const int rows = definition.nTopNum;
    if (rows <= 1) {
        CKxDoc::MakeDefaultHeadingBlocks(definition);
        return;
    }
    definition.aBlocks.clear();
    CLedgerHeadingColumns heading(definition, rows, BookIdOf);
    const QList<int>& ids = heading.ids;
    const QStringList& titles = heading.titles;
    auto shownAt = [&](int id) { return heading.ShownAt(id); };
    const int half = rows / 2;
    auto whole = [&](int col) { heading.Whole(col); };
    auto wholeIds = [&](std::initializer_list<int> list) {
        for (int id : list)
            whole(shownAt(id));
    };
    auto adjacent = [&](const QList<int>& list, QList<int>& cols) { return heading.Adjacent(list, cols); };
    wholeIds({BK_NUMBER, BK_SUMMARY, BK_OPERATOR, BK_BILL});
    for (int id = 50; id < 60; ++id)
        whole(shownAt(id));
    QList<int> cols;
    // The year column has kind 0 when a period is given, so the first two columns here are month
    // and day, under a common year title.
    if (m_bPeriodGiven && adjacent({2, 3, 4}, cols) && cols.size() >= 2) {
        definition.aBlocks.append(CFormItem(cols.first(), 1, cols.last(), half, QStringLiteral("#fy")));
        definition.aBlocks.append(CFormItem(cols[0], half + 1, cols[0], rows, QStringLiteral("月")));
        definition.aBlocks.append(CFormItem(cols[1], half + 1, cols[1], rows, QStringLiteral("日")));
        for (int i = 2; i < cols.size(); ++i)
            definition.aBlocks.append(CFormItem(cols[i], half + 1, cols[i], rows, titles[cols[i] - 1]));
    } else {
        wholeIds({2, 3, 4});
    }
    const int style = m_nStyle;
    const bool cash = m_nKind == KIND_CASH_FLOW;
    QList<int> handled;
    // In these styles the direction word and the balance read as one statement and share a single
    // title.
    if ((style == 0 || style == 1 || style == 3 || style == 6) && adjacent({8, 20, 22, 24}, cols) && !cols.isEmpty()) {
        definition.aBlocks.append(CFormItem(cols.first(), 1, cols.last(), rows,
                                            cash ? QStringLiteral("净收款") : QStringLiteral("余  额")));
        handled << 8 << 20 << 22 << 24;
    }
    if (style == 0 || style == 1 || style == 3) {
        QList<int> sideCols;
        // These styles have one value column per side, so the word for the side is enough as a
        // title. If fewer than two stand together, the columns keep their own titles.
        if (adjacent({10, 12, 14, 15, 17, 19}, sideCols) && sideCols.size() >= 2) {
            for (int id : {10, 12, 14, 15, 17, 19}) {
                const int col = shownAt(id);
                if (col <= 0)
                    continue;
                const bool debit = id < 15;
                const QString word = cash ? (debit ? QStringLiteral("收款") : QStringLiteral("付款"))
                                          : (debit ? QStringLiteral("借方") : QStringLiteral("贷方"));
                definition.aBlocks.append(CFormItem(col, 1, col, rows, word));
            }
        } else {
            wholeIds({10, 12, 14, 15, 17, 19});
        }
        handled << 10 << 12 << 14 << 15 << 17 << 19;
    }
    if (style == 2 || style == 4 || style == 5) {
        const QString upper[3] = {QStringLiteral("借          方"), QStringLiteral("贷          方"),
                                  QStringLiteral("余          额")};
        // Each title is two characters long and is found by the id's place in its group: id 17
        // gives 17 % 5 = 2, characters 4 and 5, the foreign amount. This works because the groups
        // start at multiples of 5.
        const QString parts = QStringLiteral("数量单价外币汇率金额");
        for (int g = 0; g < 3; ++g) {
            const int base = 10 + 5 * g;
            QList<int> list;
            for (int i = 0; i < 5; ++i)
                list.append(base + i);
            if (adjacent(list, cols) && cols.size() >= 2) {
                definition.aBlocks.append(CFormItem(cols.first(), 1, cols.last(), half, upper[g]));
                for (int id : list) {
                    const int col = shownAt(id);
                    if (col > 0)
                        definition.aBlocks.append(CFormItem(col, half + 1, col, rows, parts.mid((id % 5) * 2, 2)));
                }
            } else {
                for (int id : list)
                    whole(shownAt(id));
            }
            handled << list;
        }
    }
    if (style == 6) {
        QList<int> analysis;
        for (int i = 0; i < ids.size(); ++i) {
            if (ids[i] == 0)
                analysis.append(i + 1);
        }
        // The first columns on the page are debit and the rest credit; either part may be missing,
        // and each one present gets its own upper title.
        const int debit = std::min(m_nShownDebit, int(analysis.size()));
        if (debit > 0) {
            definition.aBlocks.append(CFormItem(analysis.first(), 1, analysis[debit - 1], half,
                                                QStringLiteral("借     方")));
            for (int k = 0; k < debit; ++k) {
                // The names come from the column records, which LoadData clears, so the headings
                // have to be made before the rows are loaded.
                const QString name = m_columnRecords.value(m_nFirstColumn + k).NameValue();
                definition.aBlocks.append(CFormItem(analysis[k], half + 1, analysis[k], rows, SplitTextEvenly(10, name)));
            }
        }
        if (debit < analysis.size()) {
            definition.aBlocks.append(CFormItem(analysis[debit], 1, analysis.last(), half, QStringLiteral("贷     方")));
            for (int k = debit; k < analysis.size(); ++k) {
                const QString name = m_columnRecords.value(m_nFirstColumn + k).NameValue();
                definition.aBlocks.append(CFormItem(analysis[k], half + 1, analysis[k], rows, SplitTextEvenly(8, name)));
            }
        }
    }
    // Whatever is left gets a block of its own.
    for (int i = 0; i < ids.size(); ++i) {
        // The test looks at columns only: a block over any of its heading rows counts as cover.
        // Index i stands for column i + 1.
        bool covered = false;
        for (const CFormItem& b : definition.aBlocks)
            covered = covered || (b.Col1() <= i + 1 && i + 1 <= b.Col2());
        if (!covered)
            whole(i + 1);
    }
}

// Rebuilds the notes above the table for the current account and keeps those marked as tail notes.
// It places variable names only; SetModulePrintVariables supplies their values.
void CCwBookDoc::SetHeadingVariables(CFormDefinition& definition)
{
    for (int i = int(definition.aNotes.size()) - 1; i >= 0; --i) {
        if (definition.aNotes[i].bIsTail == 0)
            definition.aNotes.removeAt(i);
    }
    int lastLeftRow = -1;
    if (!m_cardFields.isEmpty()) {
        const int fields = int(m_cardFields.size());
        // The main account counts as one more note, and the left side takes the larger half. With
        // 4 fields there are 5 notes: rows 0 to 2 on the left and two notes on the right.
        const int left = (fields + 2) / 2;
        definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("主账户"), QStringLiteral("科目：#prg_main"));
        lastLeftRow = 0;
        int row = 1;
        // With an odd number of notes the right side starts one row lower, so that both sides end
        // on the same row: 4 fields put the right notes on rows 1 and 2.
        int rightRow = (fields + 1) % 2;
        for (int i = 0; i < fields; ++i) {
            const CBookCardField& f = m_cardFields[i];
            const QString words = f.NA + QStringLiteral("：#prg_book_card") + QString::number(f.rn);
            if (row < left) {
                definition.AddHeadNote(0, row, 0, 1, 0, f.NA, words);
                lastLeftRow = row++;
            } else {
                definition.AddHeadNote(0, rightRow++, 65, 1, 0, f.NA, words);
            }
        }
    } else if (m_nLevelIndicator > 0) {
        QStringList names;
        QStringList words;
        names << QStringLiteral("主账户");
        words << (m_nKind == KIND_CASH_FLOW ? QStringLiteral("项") : QStringLiteral("科")) + QStringLiteral("目：#prg_main");
        if (m_bAuxBook && m_account.GetAuxGroupCount() > 0) {
            for (int k = 0; k < 5; ++k) {
                // Positions without a group are left out, but the others keep their own number, so
                // their variables still match.
                if (m_account.GetAuxGroup(k) < 0)
                    continue;
                names << QStringLiteral("第%1辅助账户").arg(k + 1);
                words << QStringLiteral("#prg_grp%1：#prg_fz%1").arg(k + 1);
            }
        }
        const int t = int(names.size());
        // This follows the same rule as the card: 3 notes put two on the left, rows 0 and 1, and
        // the third on the right in row 1.
        const int a = (t + 1) / 2;
        for (int b = 0; b < t; ++b) {
            const bool right = b >= a;
            const int row = b % a + (right && t % 2 == 1 ? 1 : 0);
            definition.AddHeadNote(0, row, right ? 65 : 0, 1, 0, names[b], words[b]);
            if (!right)
                lastLeftRow = std::max(lastLeftRow, row);
        }
    }
    // The period is printed level with the lowest left note and is left out when the months run
    // from 01 to 12. Without any note the row would be -1, hence the lower limit of 0.
    if (m_bPeriodGiven && !(m_strMonths[0] == QStringLiteral("01") && m_strMonths[1] == QStringLiteral("12")))
        definition.AddHeadNote(0, std::max(0, lastLeftRow), 43, 1, 0, QStringLiteral("时段"),
                               QStringLiteral("#book_time"));
}

// ===== Rows ======================================================================================

void CCwBookDoc::LoadData()
{
    // Records and column records are released once the cells exist. Another load or a new heading
    // needs BuildBook first.
    FillRows(m_bookRows);
    m_columnRecords.clear();
    m_bookRows.clear();
}

// Replaces all rows. The positions are worked out once from the current format, and each row gets
// its entry in m_rowFlags at the same index, which later inserts and removals must keep up.
void CCwBookDoc::FillRows(const QList<CBookRow>& rows)
{
    m_rows.clear();
    m_rowFlags.clear();
    m_auxNames.clear();
    QList<int> positions;
    BookColumnPositions(m_def, positions);
    m_rows.reserve(rows.size());
    for (const CBookRow& row : rows) {
        QStringList cells;
        QString flags;
        FormatRow(positions, row, cells, flags);
        m_rows.append(cells);
        m_rowFlags.append(flags);
    }
}

// Turns one record into the cells of a row. Hidden cells behind the shown ones keep the raw date,
// number, summary and kind, whatever columns the format shows.
void CCwBookDoc::FormatRow(const QList<int>& positions, const CBookRow& row, QStringList& cells, QString& flags)
{
    MakeEmptyRow(cells, flags);
    const int hidden = m_nShownColumns;
    cells[hidden + CELL_DATE] = row.strDate;
    cells[hidden + CELL_NUMBER] = row.strVoucherNo;
    cells[hidden + CELL_SUMMARY] = row.strSummary;
    cells[hidden + CELL_PERIOD] = row.strPeriod;
    cells[hidden + CELL_KIND] = QString::number(row.nKind);
    cells[hidden + CELL_SOURCE] = QString::number(m_nModule == 2 ? 2 : 1);
    cells[hidden + CELL_THIRD] = QString::number(row.nFlag);
    cells[hidden + CELL_LAST] = row.strDocument;
    // Writing to an id that is not shown does nothing, so the calls below need no test of their
    // own.
    auto put = [&](int id, const QString& text) {
        const int p = positions.value(id, -1);
        if (p >= 0)
            cells[p] = text;
    };
    put(BK_YEAR, row.strDate.left(4));
    put(BK_MONTH, row.strDate.mid(4, 2));
    put(BK_DAY, row.strDate.mid(6));
    put(BK_NUMBER, row.strVoucherNo);
    put(BK_BILL, row.strDocument);
    put(BK_OPERATOR, row.strOperator);
    const int feed = row.strSummary.indexOf(QLatin1Char('\n'));
    // Only the text after the first line feed is shown, while the hidden cell keeps the whole
    // summary.
    put(BK_SUMMARY, feed >= 0 ? row.strSummary.mid(feed + 1) : row.strSummary);
    for (int k = 0; k < 5; ++k) {
        // The first character of an auxiliary code is its group digit, which the column leaves
        // out.
        if (positions.value(BK_AUX + k) >= 0)
            put(BK_AUX + k, row.strAux[k].mid(1));
        if (positions.value(BK_AUX_NAME + k) >= 0 && !row.strAux[k].isEmpty()) {
            // Names are looked up once per code and fill. A code that is not found is remembered
            // with an empty name, so it is not searched again for each row.
            auto it = m_auxNames.find(row.strAux[k]);
            if (it == m_auxNames.end()) {
                CCwPrj item(-1);
                CKxTabArray found;
                QString name;
                if (item.LoadByKey(m_pDb, -1, row.strAux[k], &found, CKxTab::MATCH_KEY, nullptr, -1) > 0
                    && found.GetSize() > 0)
                    name = found[0].NameValue();
                it = m_auxNames.insert(row.strAux[k], name);
            }
            put(BK_AUX_NAME + k, it.value());
        }
    }

    if (IsMultiColumn()) {
        // In a multi-column record the analysis amounts come first and the balance follows right
        // after them, at the index equal to their number.
        const int a = m_nColumns;
        double balance = row.amounts.value(a);
        if (positions.value(BK_DIRECTION) < 0)
            balance *= m_line.F;
        put(BK_BALANCE + 4, BookAmountText(balance));
        int k = 0;
        for (int p = 0, shown = 0; p < m_def.aColumns.size(); ++p) {
            if (m_def.aColumns[p].nType < 100)
                continue;
            // The cell index advances with every shown column and k only with analysis columns. On
            // a page starting at analysis column 3, the first analysis cell takes amount 3.
            if (m_def.aColumns[p].nType == 100 && shown < cells.size())
                cells[shown] = BookAmountText(row.amounts.value(m_nFirstColumn + k++));
            ++shown;
        }
        return;
    }
    // In a standard record the amount for an id stands at index id - 10: debit amount 14 at index
    // 4, balance 24 at index 14.
    double amounts[CBookRow::kStandardColumns];
    for (int i = 0; i < CBookRow::kStandardColumns; ++i)
        amounts[i] = row.amounts.value(i);
    if (positions.value(BK_DIRECTION) < 0) {
        // Balances on the account's normal side come out positive (prices and rates stay).
        for (int i : {10, 12, 14})
            amounts[i] *= m_line.F;
    } else {
        int sign = 0;
        const int checks[3] = {BK_BALANCE + 4, BK_BALANCE, BK_BALANCE + 2};
        // The first shown balance that is not zero decides the direction, in the order amount,
        // quantity, foreign amount. If all are zero the sign stays 0 and the word is the one for
        // zero.
        for (int id : checks) {
            if (positions.value(id) < 0)
                continue;
            const double v = amounts[id - 10];
            if (CompareToZero(v) != 0) {
                sign = CompareToZero(v);
                break;
            }
        }
        if (row.nKind != CBookRow::CarryToNextYear)
            put(BK_DIRECTION, BookDirectionWord(sign));
        // All three balances take the same sign. An amount of -250 shows as 250 on the credit
        // side, while a quantity of opposite sign comes out negative beside it.
        for (int id : checks)
            amounts[id - 10] *= sign;
    }
    for (int id = BK_DEBIT; id <= BK_BALANCE + 4; ++id) {
        if (positions.value(id) >= 0)
            put(id, BookAmountText(amounts[id - 10]));
    }
}

// The kind is read back from the hidden cell, so it is available after the records are gone.
int CCwBookDoc::RowKind(int row) const
{
    return TextToInt(HiddenCell(row, CELL_KIND), 0);
}

// ===== Printing ==================================================================================

void CCwBookDoc::InsertPageCarryLines(int rowsPerPage)
{
    // Page breaks are only prepared for at least five rows per page; below that the rows stay as
    // they are.
    if (rowsPerPage < 5)
        return;
    QList<int> positions;
    QList<int> analysis;
    BookColumnPositions(m_def, positions, &analysis);
    // The summed columns: debit and credit quantity, foreign amount and amount, or the
    // analysis columns of a multi-column book.
    QList<int> summed;
    if (IsMultiColumn()) {
        summed = analysis;
    } else {
        for (int id : {10, 12, 14, 15, 17, 19}) {
            if (positions.value(id) >= 0)
                summed.append(positions.value(id));
        }
    }
    QList<double> sums(summed.size(), 0.0);
    auto setText = [](QStringList& cells, int p, const QString& text) {
        if (p >= 0 && p < cells.size())
            cells[p] = text;
    };
    for (int r = 0; r < m_rows.size(); ++r) {
        const int kind = RowKind(r);
        // A row of a kind above 1 starts the sums anew. The carried figures therefore run from the
        // last such row and not from the top of the page.
        if (kind > 1)
            std::fill(sums.begin(), sums.end(), 0.0);
        // Acts when an ordinary row would take the last line of a page. With 30 rows per page that
        // is index 29: the closing line goes there, the opening line to 30 as the first of the
        // next page, and the row itself moves to 31.
        if (r > 0 && r % rowsPerPage == rowsPerPage - 1 && (kind == 0 || kind == 1)) {
            const int above = RowKind(r - 1);
            if (above == 0 || above == 1) {
                // The copy of the row above keeps its balance cells, which are right at this
                // point; date and number are emptied and the sums replaced.
                QStringList carry = m_rows[r - 1];
                for (int id : {BK_YEAR, BK_MONTH, BK_DAY, BK_NUMBER})
                    setText(carry, positions.value(id), QString());
                for (int i = 0; i < summed.size(); ++i)
                    setText(carry, summed[i], DoubleToText(RoundDouble(sums[i], 2)));
                if (!IsMultiColumn()) {
                    // Unit prices and rates from the carried sums.
                    for (int base : {10, 15}) {
                        // A unit price is amount divided by quantity and a rate is amount divided
                        // by foreign amount: 50 for 4 pieces gives 12.5. A divisor near zero
                        // leaves the cell empty.
                        const double q = TextToDouble(carry.value(positions.value(base)));
                        const double f = TextToDouble(carry.value(positions.value(base + 2)));
                        const double m = TextToDouble(carry.value(positions.value(base + 4)));
                        setText(carry, positions.value(base + 1), std::fabs(q) > 1e-9 ? DoubleToText(m / q) : QString());
                        setText(carry, positions.value(base + 3), std::fabs(f) > 1e-9 ? DoubleToText(m / f) : QString());
                    }
                }
                carry[m_nShownColumns + CELL_KIND] = QString::number(kPrintRowKind);
                QStringList forward = carry;
                setText(carry, positions.value(BK_SUMMARY), QStringLiteral("  过次页"));
                setText(forward, positions.value(BK_SUMMARY), QStringLiteral("  承前页"));
                const QString flags = m_rowFlags.value(r - 1);
                // The opening line is inserted first and the closing line then at the same index,
                // which puts the closing line above it.
                m_rows.insert(r, forward);
                m_rowFlags.insert(r, flags);
                m_rows.insert(r, carry);
                m_rowFlags.insert(r, flags);
                // Steps to the row that was moved, so that it is added to the sums below and the
                // new lines are not visited.
                r += 2;
            } else {
                // After a row of another kind there is nothing to carry; a blank line fills the
                // page and the row starts the next one.
                QStringList blank;
                QString flags;
                MakeEmptyRow(blank, flags);
                blank[m_nShownColumns + CELL_KIND] = QString::number(kPrintRowKind);
                m_rows.insert(r, blank);
                m_rowFlags.insert(r, flags);
                ++r;
            }
        }
        // The row is added after the page break was handled, so the carried sum holds only the
        // rows above it. Commas are removed before the text is read as a number.
        if (kind == 0 || kind == 1) {
            for (int i = 0; i < summed.size(); ++i)
                sums[i] = RoundDouble(sums[i] + TextToDouble(QString(m_rows[r].value(summed[i])).remove(QLatin1Char(','))), 2);
        }
    }
}

// Takes out the lines InsertPageCarryLines added, known by their row kind. It runs from the end,
// so removals do not shift rows still to be checked, and row flags go with their rows.
void CCwBookDoc::RemovePageCarryLines()
{
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        if (RowKind(r) == kPrintRowKind) {
            m_rows.removeAt(r);
            m_rowFlags.removeAt(r);
        }
    }
}

// ===== Navigation and refresh ====================================================================

bool CCwBookDoc::MoveToAdjacentAccount(int direction)
{
    // Stepping works only for a book of a single page. It changes the page entry alone; the book
    // must be built again to show the new account.
    if (m_pages.size() != 1)
        return false;
    CVoucherLine& page = m_pages[0];
    const QString unit = GetUnitCode();
    // The last auxiliary code moves first, like the last digit of a counter. If it has no
    // neighbour in this direction it is cleared and the code before it is tried; the account
    // itself moves only when no auxiliary code could.
    for (int k = 4; k >= 0; --k) {
        if (page.K[k].size() <= 1)
            continue;
        CCwPrj item(-1);
        if (item.FindAdjacentCode(m_pDb, -1, &unit, page.K[k], direction == 1) > 0) {
            page.K[k] = item.CodeValue().trimmed();
            return true;
        }
        page.K[k].clear();
    }
    CCwPrj account(m_nModule);
    if (account.FindAdjacentCode(m_pDb, m_nModule, &unit, page.KNO, direction == 1) > 0) {
        page.KNO = account.CodeValue().trimmed();
        return true;
    }
    return false;
}

void CCwBookDoc::Refresh()
{
    // The old state has to be read before BuildBook replaces it.
    const int style = m_nStyle;
    const int cards = int(m_cardFields.size());
    const bool groups = m_account.GetAuxGroupCount() > 0;
    BuildBook();
    // The loaded format is kept only when nothing in the headings can have changed: same style, no
    // analysis columns, and neither card fields nor auxiliary groups before or after.
    const bool same = style == m_nStyle && !IsMultiColumn() && cards == 0 && m_cardFields.isEmpty() && !groups
                      && m_account.GetAuxGroupCount() == 0;
    if (!same)
        LoadFormat();
    CKxDoc::Refresh();
}

// ===== Commands and print variables ==============================================================

void CCwBookDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class sets its text first, and the cases below then override it for these commands.
    CKxDoc::GetCommandText(command, remove, text);
    switch (command) {
    case 43012: text = QStringLiteral("上一账户"); remove = false; break;
    case 43013: text = QStringLiteral("下一账户"); remove = false; break;
    case 43026: text = QStringLiteral("左一页"); remove = false; break;
    case 43027: text = QStringLiteral("右一页"); remove = false; break;
    case 43044:
        text = m_nModule == 1 ? QStringLiteral("查凭证") : QStringLiteral("查单据");
        remove = false;
        break;
    case 43030: remove = true; break;
    case 57607: text.clear(); break;
    default: break;
    }
}

// Supplies the values for the # names used in the title, heading notes and column headings. It
// reads the account, card and title that BuildBook prepared.
void CCwBookDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#book_name"), m_strBookTitle, QStringLiteral("动态账簿标题"));
    // The default is the same as in BuildBook, so the printed year is the one that was queried.
    const QString year = m_strYear.isEmpty() ? QString::number(GetAppEnvironment().m_nPY) : m_strYear;
    SetPrintVariable(QStringLiteral("#fy"), year + QStringLiteral("年"), QStringLiteral("账簿年度"));
    SetPrintVariable(QStringLiteral("#book_time"),
                     FormatDateRangeText(year + m_strMonths[0] + m_strDays[0], year + m_strMonths[1] + m_strDays[1]),
                     QStringLiteral("账簿时段"));
    QString main = m_account.GetCodeNameText();
    QStringList extras;
    if (m_nKind != KIND_CASH_FLOW) {
        const QString unit = m_account.Text(CCwPrj::kQuantityUnit).trimmed();
        if (m_account.HasQuantity() && !unit.isEmpty())
            extras << QStringLiteral("单位：") + unit;
        const QString currency = m_account.Text(CCwPrj::kCurrency).trimmed();
        if (m_account.HasForeign() && !currency.isEmpty()) {
            CWbt wbt;
            CKxTabArray found;
            // The currency code stands in when no currency record is found.
            QString name = currency;
            if (wbt.LoadByKey(m_pDb, 0, currency, &found, CKxTab::MATCH_KEY, nullptr, -1) > 0 && found.GetSize() > 0)
                name = found[0].NameValue();
            extras << QStringLiteral("外币：") + name;
        }
    }
    if (!extras.isEmpty())
        main += QStringLiteral("(%1)").arg(extras.join(QStringLiteral("、")));
    SetPrintVariable(QStringLiteral("#prg_main"), main, QStringLiteral("主账户"));
    // All five positions are set, with empty texts where there is no code or group, so that no
    // text of the previous account remains.
    for (int k = 0; k < 5; ++k) {
        const QString code = m_line.K[k];
        QString text;
        if (code.size() > 1)
            text = QStringLiteral("(%1)%2").arg(code.mid(1), m_aux[k].NameValue());
        SetPrintVariable(QStringLiteral("#prg_fz%1").arg(k + 1), text, QStringLiteral("第%1辅助账户").arg(k + 1));
        const int g = m_account.GetAuxGroup(k);
        SetPrintVariable(QStringLiteral("#prg_grp%1").arg(k + 1), g >= 0 ? m_auxGroups.value(g).NameValue() : QString(),
                         QStringLiteral("第%1辅助账户组名").arg(k + 1));
    }
    // The name ends in the field's own number, as in the notes made by SetHeadingVariables, while
    // the value is found by index.
    for (int i = 0; i < m_cardFields.size(); ++i)
        SetPrintVariable(QStringLiteral("#prg_book_card%1").arg(m_cardFields[i].rn), m_cardValues.value(i),
                         m_cardFields[i].NA);
}

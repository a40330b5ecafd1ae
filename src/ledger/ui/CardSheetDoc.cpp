/*
 * Produces a sheet of current accounts in one of two forms: closing balances, or open amounts
 * spread over age columns. The open dialog sets the accounts and the date and from them the card
 * fields, which become extra columns of the default format. LoadData then asks CLedgerBookContext
 * for the figures and lays them into the columns shown. Each row also carries its account code and
 * side in cells behind the shown ones, and AddRowToTotals relies on these to choose rows and
 * signs.
 */
#include "CardSheetDoc.h"

#include "BalanceOpenDlg.h"
#include "BusyWindow.h"
#include "CurrentUnitGuard.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxTabArray.h"
#include "KxText.h"
#include "LedgerDocParts.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

#include <QHash>

namespace {

// A column's type is 100 plus one of these ids. Card fields take CS_CARD plus their own number, so
// that number must stay below 40 or the id would run into CS_BALANCE.
enum { CS_CODE = 1, CS_NAME = 2, CS_SUMMARY = 3, CS_YEAR = 4, CS_MONTH = 5, CS_DAY = 6, CS_AGE = 7,
       CS_BALANCE = 50, CS_REMARK = 60, CS_CARD = 10 };

// The conditions join without a gap, since each lower bound is the upper bound before it: a debt
// of 15 days leaves the first column and enters the second. They are defaults for the column
// format; the rows are built from the conditions found in the columns.
const struct
{
    const char* title;
    const char* condition;
} kCardSheetBuckets[7] = {
    {"半月内", "天数<15"},           {"一月内", "天数>=15 且 月数<1"}, {"三月内", "月数>=1 且 月数<3"},
    {"半年内", "月数>=3 且 月数<6"}, {"一年内", "月数>=6 且 年数<1"},  {"三年内", "年数>=1 且 年数<3"},
    {"三年以上", "年数>=3"},
};

// Type 150 gives 50, the balance. The age columns have type 100 and give 0, which is none of the
// ids, so they are found by their condition instead.
int CardSheetIdOf(const CFormItem& column)
{
    return column.nType % 100;
}

} // namespace

CCardSheetDoc::CCardSheetDoc()
{
    m_nExtraCells = HIDDEN_CELLS;
}

CCardSheetDoc::~CCardSheetDoc() = default;

// Restores the choices of an earlier opening. A form number ending in 9 makes the aging form. The
// root account is not among the saved texts; it stays blank until the dialog supplies it.
void CCardSheetDoc::LoadOpenParams()
{
    m_bAging = m_entry.nForm % 10 == 9 ? 1 : 0;
    m_nExtraCells = HIDDEN_CELLS;
    m_nTotalRows = 1;
    // A module already set wins, then the entry's, and 1 is the last resort. It must be settled
    // before the accounts below are made with it.
    if (m_nModule <= 0)
        m_nModule = m_entry.nModule > 0 ? m_entry.nModule : 1;
    const QStringList list = LoadLedgerOpenTexts(m_pTemplate, kParameterCount);
    m_account = CCwPrj(m_nModule);
    m_account.CodeValue() = list[0];
    m_root = CCwPrj(m_nModule);
    m_bAllSubAccounts = TextToInt(list[1], 0);
    m_bIncludeUnreviewed = TextToInt(list[2], 0);
    m_strDate = list[3];
    m_strCard = list[4];
}

void CCardSheetDoc::SaveOpenMode()
{
    // The order is the one LoadOpenParams reads by index, so the two have to be changed together.
    if (m_pTemplate)
        m_pTemplate->m_openModes = {m_account.CodeValue(), QString::number(m_bAllSubAccounts),
                                    QString::number(m_bIncludeUnreviewed), m_strDate, m_strCard};
    CKxDoc::SaveOpenMode();
}

// Cancelling the dialog refuses the opening, whatever the mode.
bool CCardSheetDoc::CanOpen(int mode)
{
    Q_UNUSED(mode);
    return AskOpenParams();
}

// Shows the dialog with the present choices and takes over the new ones on OK; on cancel the
// members stay as they were.
bool CCardSheetDoc::AskOpenParams()
{
    const QString aux[5];
    // The date is held as year, month and day without separators: "20240315" gives "03" and "15".
    // The sheet has a single date, so both ends of the dialog's period get the same values.
    const QString months[2] = {m_strDate.mid(4, 2), m_strDate.mid(4, 2)};
    const QString days[2] = {m_strDate.mid(6, 2), m_strDate.mid(6, 2)};
    CBalanceOpenDlg dialog(m_pDb, m_bAging ? 4 : 3, m_nModule, m_account.CodeValue(), aux, m_strDate.left(4), months,
                           days, 0, m_bIncludeUnreviewed, 0, m_bAllSubAccounts);
    dialog.m_strRoot = m_root.CodeValue();
    if (dialog.DoModal() != IDOK)
        return false;
    m_account = dialog.m_account;
    m_root = CCwPrj(m_nModule);
    m_root.CodeValue() = dialog.m_strRoot;
    // The root is read as a full record because AddRowToTotals needs its side. If it is not found,
    // m_root keeps the code alone.
    CKxTabArray found;
    if (CCwPrj(m_nModule).LoadByKey(m_pDb, m_nModule, dialog.m_strRoot, &found, CKxTab::MATCH_KEY, nullptr, -1) > 0
        && found.GetSize() > 0)
        m_root = CCwPrj(found[0]);
    m_bAllSubAccounts = dialog.m_bAllSubAccounts;
    m_bIncludeUnreviewed = dialog.m_bIncludeUnreviewed;
    const QString year = dialog.m_strYear.isEmpty() ? dialog.m_strYear1 : dialog.m_strYear;
    m_strDate = year + dialog.m_strMonth1 + dialog.m_strDay1;
    // The default columns are made from these fields, so they have to follow the newly chosen
    // account.
    LoadCardFields();
    return true;
}

// Uses the card chosen earlier or, without one, the first account marked as a card root under the
// chosen account, or under the root if no account is chosen. When none is found the list stays
// empty and the sheet has no card columns.
void CCardSheetDoc::LoadCardFields()
{
    m_cardFields.clear();
    QString card = m_strCard;
    if (card.isEmpty()) {
        const QString unit = GetUnitCode();
        const QString code = m_account.CodeValue().isEmpty() ? m_root.CodeValue() : m_account.CodeValue();
        card = CCwPrj(m_nModule).GetFirstAccountByProperty(m_pDb, m_nModule, code, CCwPrj::P_INFO_ROOT, 1, &unit);
    }
    if (!card.isEmpty())
        CBookCardField::LoadCard(m_pDb, m_nModule, card, &m_cardFields);
}

// ===== Format ====================================================================================

void CCardSheetDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.nTopNum = 3;
    definition.sName = m_bAging ? QStringLiteral("往来账账龄表") : QStringLiteral("往来账余额表");
}

void CCardSheetDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    if (m_bAging) {
        definition.AddColumn(100 + CS_YEAR, 404, 0, 0, QStringLiteral("年/STRING/MID"));
        definition.AddColumn(100 + CS_MONTH, 202, 0, 0, QStringLiteral("月/STRING/MID"));
        definition.AddColumn(100 + CS_DAY, 202, 0, 0, QStringLiteral("日/STRING/MID"));
    }
    definition.AddColumn(100 + CS_CODE, 1515, 0, 0, QStringLiteral("代码/STRING/LEFT/0000"));
    definition.AddColumn(100 + CS_NAME, 2020, 0, 0, QStringLiteral("名  称/STRING/LEFT/0000"));
    for (const CBookCardField& f : m_cardFields) {
        // Indexed by the kind of field; the clamp keeps an unexpected kind inside the table.
        static const int widths[6] = {1414, 1414, 2020, 1212, 1010, 808};
        const bool number = f.lb == CBookCardField::Numeric || f.lb == CBookCardField::Amount;
        // A field numbered 3 gets type 113, and the row builders find its column again as CS_CARD
        // + 3.
        definition.AddColumn(100 + CS_CARD + f.rn, widths[std::clamp(f.lb, 0, 5)], f.lb == 1 ? 2 : 0, f.dot,
                             SplitTextEvenly(8, f.NA) + (number ? QStringLiteral("/NUMBER/RIGHT") : QStringLiteral("/STRING/LEFT")));
    }
    if (m_bAging) {
        definition.AddColumn(100 + CS_SUMMARY, 2525, 0, 0, QStringLiteral("摘  要/STRING/LEFT"));
        definition.AddColumn(100 + CS_AGE, 1010, 0, 0, QStringLiteral("账龄/STRING/LEFT"));
        // The condition travels as the last part of the column text. BuildAgingRows reads it back
        // from the format, so changing it there changes what the column collects.
        for (const auto& b : kCardSheetBuckets)
            definition.AddColumn(100, 1212, 2, 2,
                                 QString::fromUtf8(b.title) + QStringLiteral("/NUMBER/RIGHT/0011/0/")
                                     + QString::fromUtf8(b.condition));
    } else {
        definition.AddColumn(100 + CS_BALANCE, 1414, 2, 2, QStringLiteral("期末余额/NUMBER/RIGHT"));
        definition.AddColumn(100 + CS_REMARK, 2020, 0, 0, QStringLiteral("备注/STRING/LEFT"));
    }
    CKxDoc::MakeDefaultColumns(definition);
}

int CCardSheetDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    return CardSheetIdOf(definition.aColumns.value(position)) == CS_NAME ? 1 : 2;
}

void CCardSheetDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    // The two names are filled in by SetModulePrintVariables and must be spelled the same there.
    definition.AddHeadNote(0, 0, 0, 1, 0, QStringLiteral("科目"), QStringLiteral("科目：#book_code #book_name"));
    AddLedgerSheetHeadNotes(definition);
}

void CCardSheetDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#book_code"), m_account.CodeValue(), QStringLiteral("科目码"));
    SetPrintVariable(QStringLiteral("#book_name"), m_account.NameValue(), QStringLiteral("科目名称"));
    SetPrintVariable(QStringLiteral("#book_time"), FormatDateText(m_strDate, QString()), QStringLiteral("时间"));
}

// ===== Rows ======================================================================================

void CCardSheetDoc::LoadData()
{
    CBusyWindow busy;
    CCurrentUnitGuard unit(GetUnitCode());
    // Rows and flags are parallel lists and are emptied and filled together.
    m_rows.clear();
    m_rowFlags.clear();
    if (m_bAging)
        BuildAgingRows();
    else
        BuildBalanceRows();
    RemoveBlankRows();
}

// Gets the sums from the engine as parallel lists, one entry per account, and adds parent and side
// from the account records. A column that is not shown has the index -1 and is skipped.
void CCardSheetDoc::BuildBalanceRows()
{
    const int code = FindValueColumn(CS_CODE);
    const int name = FindValueColumn(CS_NAME);
    const int balance = FindValueColumn(CS_BALANCE);
    QList<int> cardColumns;
    QList<CBookCardField> fields = m_cardFields;
    for (CBookCardField& f : fields) {
        const int c = FindValueColumn(CS_CARD + f.rn);
        cardColumns.append(c);
        // Tells the engine whether to add the field up, which is wanted only for a shown column
        // that is summed. The mark is set on a copy, so m_cardFields stays unchanged.
        f.nSumUp = c >= 0 && IsSummedColumn(c) ? 1 : 0;
    }
    CLedgerBookContext context(m_pDb, m_nModule == 2 ? 2 : 1);
    QStringList codes, names;
    QList<double> balances;
    QList<QStringList> cards;
    context.SumCurrentAccounts(m_strDate, m_root.CodeValue(), m_account.CodeValue(), m_bIncludeUnreviewed,
                               m_bAllSubAccounts, codes, names, balances, &fields, &cards);
    // The accounts' parents and sides from one read of the root's branch.
    CKxTabArray records;
    const QString unit = GetUnitCode();
    // One read of the whole branch replaces a query per row; the hash then finds a record by its
    // trimmed code.
    CCwPrj(m_nModule).LoadByKey(m_pDb, m_nModule, m_root.CodeValue(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
    QHash<QString, int> byCode;
    for (int i = 0; i < records.GetSize(); ++i)
        byCode.insert(records[i].CodeValue().trimmed(), i);
    for (int i = 0; i < codes.size(); ++i) {
        QStringList cells;
        QString flags;
        MakeEmptyRow(cells, flags);
        const QString c = codes[i];
        const int at = byCode.value(c, -1);
        const CCwPrj record = at >= 0 ? CCwPrj(records[at]) : CCwPrj(m_nModule);
        // An account without a record counts as the positive side.
        const int side = at >= 0 && record.Direction() < 0 ? -1 : 1;
        cells[m_nShownColumns + CELL_CODE] = c;
        cells[m_nShownColumns + CELL_SIDE] = QString::number(side);
        const int parentLength = int(record.ParentValue().trimmed().size());
        int level = 0;
        // The level is the number of other listed codes that this one begins with. With 1131,
        // 113101 and 11310102 in the list, the last has level 2 and its name is indented by four
        // blanks.
        for (int j = 0; j < codes.size(); ++j)
            level += j != i && c.startsWith(codes[j]) && c.size() > codes[j].size() ? 1 : 0;
        // The parent's part is replaced by blanks: 113101 under 1131 shows four blanks and "01".
        // The whole code remains in the hidden cell. The minimum keeps the indent within the
        // code's length.
        if (code >= 0)
            cells[code] = QString(std::min(parentLength, int(c.size())), QLatin1Char(' ')) + c.mid(parentLength);
        if (name >= 0)
            cells[name] = QString(2 * level, QLatin1Char(' ')) + names.value(i);
        if (balance >= 0)
            cells[balance] = DoubleToText(balances.value(i));
        const QStringList values = cards.value(i);
        for (int k = 0; k < cardColumns.size(); ++k) {
            if (cardColumns[k] >= 0)
                cells[cardColumns[k]] = values.value(k);
        }
        m_rows.append(cells);
        m_rowFlags.append(flags);
    }
}

// Collects the age conditions from the format, has the engine sort the open amounts by them, and
// writes one row per returned entry with its date, summary and age.
void CCardSheetDoc::BuildAgingRows()
{
    const int code = FindValueColumn(CS_CODE);
    const int name = FindValueColumn(CS_NAME);
    const int summary = FindValueColumn(CS_SUMMARY);
    const int age = FindValueColumn(CS_AGE);
    const int ymd[3] = {FindValueColumn(CS_YEAR), FindValueColumn(CS_MONTH), FindValueColumn(CS_DAY)};
    QList<int> cardColumns;
    for (const CBookCardField& f : m_cardFields)
        cardColumns.append(FindValueColumn(CS_CARD + f.rn));
    // The buckets: shown formula columns of numbers with a condition, in column order.
    QList<int> buckets;
    QStringList conditions;
    // A column counts as an age column if it is shown, numeric, of kind 1 and has a formula.
    // Conditions and column numbers are appended together, so the same index serves both lists.
    for (int n = 0; n < m_nShownColumns; ++n) {
        const int p = m_columnPositions.value(n);
        if (!m_types.value(p).startsWith(QLatin1String("NUMBER")) || m_kinds.value(p) != 1)
            continue;
        const QString condition = m_formulas.value(p).trimmed();
        if (condition.isEmpty())
            continue;
        buckets.append(n);
        conditions.append(condition);
    }
    CLedgerBookContext context(m_pDb, m_nModule == 2 ? 2 : 1);
    QStringList dates, summaries, ages, accounts;
    QList<double> amounts;
    QList<QStringList> cards;
    const int count = context.BuildAgingTable(GetUnitCode(), m_strDate, m_root.CodeValue(), m_account.CodeValue(),
                                              m_bIncludeUnreviewed, conditions, dates, summaries, ages, accounts,
                                              amounts, &m_cardFields, &cards);
    QHash<QString, QString> names;
    CKxTabArray records;
    const QString unit = GetUnitCode();
    CCwPrj(m_nModule).LoadByKey(m_pDb, m_nModule, m_root.CodeValue(), &records, CKxTab::MATCH_BRANCH, &unit, 0);
    QHash<QString, int> sides;
    for (int i = 0; i < records.GetSize(); ++i) {
        names.insert(records[i].CodeValue().trimmed(), records[i].NameValue());
        sides.insert(records[i].CodeValue().trimmed(), CCwPrj(records[i]).Direction() < 0 ? -1 : 1);
    }
    const int width = int(conditions.size());
    for (int i = 0; i < count && i < accounts.size(); ++i) {
        QStringList cells;
        QString flags;
        MakeEmptyRow(cells, flags);
        cells[m_nShownColumns + CELL_CODE] = accounts[i];
        cells[m_nShownColumns + CELL_SIDE] = QString::number(sides.value(accounts[i], 1));
        // Takes the column index as FindValueColumn gave it, so parts missing from the format need
        // no test at each call.
        auto put = [&](int column, const QString& text) {
            if (column >= 0)
                cells[column] = text;
        };
        put(code, accounts[i]);
        put(name, names.value(accounts[i]));
        put(summary, summaries.value(i));
        put(ymd[0], dates.value(i).left(4));
        put(ymd[1], dates.value(i).mid(4, 2));
        put(ymd[2], dates.value(i).mid(6));
        put(age, ages.value(i));
        const QStringList values = cards.value(i);
        for (int k = 0; k < cardColumns.size(); ++k)
            put(cardColumns[k], values.value(k));
        for (int b = 0; b < buckets.size(); ++b) {
            // The amounts of all rows lie in one list, one value per condition. With seven
            // conditions, row 2 and condition 3 are at 2 * 7 + 3 = 17.
            const double v = amounts.value(i * width + b);
            // Amounts that are zero apart from rounding leave the cell blank.
            put(buckets[b], std::fabs(v) > 1e-9 ? DoubleToText(v) : QString());
        }
        m_rows.append(cells);
        m_rowFlags.append(flags);
    }
}

// Adds a row only if its code is as long as that of the first row. Longer codes are sub-accounts,
// whose amounts would be counted again beside their parent's. Returns 1 for a row taken into the
// totals and 0 for one passed over.
int CCardSheetDoc::AddRowToTotals(const QStringList& row, QList<double>& sums)
{
    if (m_rows.isEmpty()
        || row.value(m_nShownColumns + CELL_CODE).size() != m_rows.first().value(m_nShownColumns + CELL_CODE).size())
        return 0;
    const int balance = FindValueColumn(CS_BALANCE);
    const int r = m_root.Direction() < 0 ? -1 : 1;
    const int d = TextToInt(row.value(m_nShownColumns + CELL_SIDE), 1) < 0 ? -1 : 1;
    for (int n = 0; n < m_nShownColumns && n < sums.size(); ++n) {
        if (!IsSummedColumn(n))
            continue;
        // Thousands separators are removed before the conversion, so "1,250.00" counts as 1250.
        const double v = TextToDouble(QString(row.value(n)).remove(QLatin1Char(',')));
        // Balances are added as seen from the root's side: equal sides add and opposite sides
        // subtract. With a negative root, a sum of 100 and a positive row of 30, this gives -1 *
        // (-100 + 30) = 70. Other columns are plain sums.
        if (n == balance)
            sums[n] = r * (r * sums[n] + d * v);
        else
            sums[n] += v;
    }
    return 1;
}

void CCardSheetView::ResetView()
{
    // Set before the base reset, so that the view is laid out with one foot row.
    m_nFootRows = 1;
    CForthView::ResetView();
}

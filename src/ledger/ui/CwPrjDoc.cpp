/*
 * Loads, shows, checks and saves the year-begin balances of one account. LoadAccount reads the
 * account with its branch, Refresh decides from it whether the column layout must change, and
 * LoadData turns the balances into rows: one per combination of auxiliary items in auxiliary mode,
 * otherwise one per sub-account or the account alone. Behind the shown cells, rows carry hidden
 * ones with flags and item texts, which other methods read by position. SaveData checks the rows
 * and writes them under a table lock and one transaction. The column, head note and total methods
 * describe the form around these rows.
 */
#include "CwPrjDoc.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxFormView.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "MonthEnd.h"
#include "VoucherBook.h"

#include <cmath>

namespace {

const QString kPrjDocTextArea = QStringLiteral("TEXT");

QString NumberDigits(bool set)
{
    return set ? QStringLiteral("0010") : QStringLiteral("0000");
}

// The hidden cells after the shown ones: flags, then the five item texts.
constexpr int kHiddenCells = 6;

} // namespace

CCwPrjDoc::CCwPrjDoc()
{
    m_nBook = 1;
    m_account = CCwPrj(1);
    m_previous = CCwPrj(1);
    m_nExtraCells = kHiddenCells;
}

CCwPrjDoc::~CCwPrjDoc() = default;

void CCwPrjDoc::ResetDocument()
{
    CCwDoc::ResetDocument();
    // The count of hidden cells is set again after the base reset, since LoadData writes to those
    // cells by position.
    m_nExtraCells = kHiddenCells;
}

// Other module numbers leave the book as it was, which is 1 after construction.
void CCwPrjDoc::LoadOpenParams()
{
    // The template's module is the ledger book the window shows.
    if (m_nModule == 1 || m_nModule == 2)
        m_nBook = m_nModule;
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    // The remembered list has the account code first and the unit second, in the order
    // SaveOpenMode writes them.
    QStringList remembered = m_pTemplate ? m_pTemplate->m_openModes : QStringList();
    // An empty code is added so that the read of entry 0 below is valid on a first opening.
    if (remembered.isEmpty())
        remembered << QString();
    // The remembered unit becomes current before GetCurrentUnitCode is read for the document; the
    // other way round the document would keep the former unit.
    if (remembered.size() > 1)
        SetCurrentUnit(remembered.at(1));
    SetUnit(GetCurrentUnitCode());
    m_account.CodeValue() = remembered.at(0);
    m_bHasSubAccounts = 0;
}

void CCwPrjDoc::SaveOpenMode()
{
    if (m_pTemplate)
        m_pTemplate->m_openModes = {m_account.CodeValue(), GetCurrentUnitCode()};
    m_nFormNumber = 0;
    CCwDoc::SaveOpenMode();
}

// Reads the account named by the code in m_account, along with its branch in m_family, and derives
// the sub-account flag, the quantity and foreign settings and the form number from them. LoadData
// depends on m_family, so this has to run before it.
void CCwPrjDoc::LoadAccount()
{
    m_account.m_nBook = m_nBook;
    CCwPrj::GetAuxGroups(m_pDb, m_auxGroups);
    const QString code = m_account.CodeValue().trimmed();
    const QString unit = GetUnitCode();
    m_family.RemoveAll();
    // Lookups change the record they are called on, so a separate reader is used and m_account
    // keeps its code.
    CCwPrj reader(m_nBook);
    reader.LoadByKey(m_pDb, m_nBook, code, &m_family, CKxTab::MATCH_BRANCH, &unit, 0);
    // Three cases follow: no code stands for the top of the chart, a found code takes the first
    // record of its branch, and an unknown code becomes a blank account that keeps the code.
    if (code.isEmpty()) {
        m_account = CCwPrj(m_nBook);
        m_bHasSubAccounts = m_family.IsEmpty() ? 0 : 1;
        m_account.Direction() = 1;
    } else if (!m_family.IsEmpty()) {
        m_account = CCwPrj(m_family[0]);
        m_account.m_nBook = m_nBook;
        CKxTabArray descendants;
        m_bHasSubAccounts = reader.FindInRecords(code, &m_family, CKxTab::MATCH_DESCENDANTS, &descendants) > 0 ? 1 : 0;
    } else {
        m_account = CCwPrj(m_nBook);
        m_account.CodeValue() = code;
        m_account.Direction() = 1;
        m_bHasSubAccounts = 0;
    }
    if (!code.isEmpty()) {
        // The name with its parents' names, as the chart shows it within the unit.
        CCwPrj named(m_nBook);
        QString path;
        // The stored name stays when the lookup finds nothing or returns an empty path.
        int stored = 0;
        if (named.LoadCodeInUnit(m_pDb, m_nBook, code, &unit, nullptr, true, &path, false, false, &stored) > 0
            && !path.isEmpty())
            m_account.NameValue() = path;
    }
    // A parent may lack quantity or foreign amounts that its direct children keep. It takes the
    // setting over from them, in the loaded copy only, so that the grid gets the columns its rows
    // need. Where several children differ, the last one counts.
    if (!IsAuxMode() && !(m_account.HasQuantity() && m_account.HasForeign())) {
        CKxTabArray children;
        reader.FindInRecords(code, &m_family, CKxTab::MATCH_CHILDREN, &children);
        for (int i = 0; i < children.size(); ++i) {
            const CCwPrj child(children[i]);
            if (child.HasQuantity())
                m_account.SetProperty(CCwPrj::P_QUANTITY, child.GetProperty(CCwPrj::P_QUANTITY));
            if (child.HasForeign())
                m_account.SetProperty(CCwPrj::P_FOREIGN, child.GetProperty(CCwPrj::P_FOREIGN));
        }
    }
    // The form number is a sum of bits, one for each trait that changes the layout. Quantity and
    // foreign amounts without auxiliary items give 2 + 4 = 6.
    m_nFormNumber = (IsAuxMode() ? 1 : 0) + (m_account.HasQuantity() ? 2 : 0) + (m_account.HasForeign() ? 4 : 0)
                    + (m_account.GetAuxGroupCount() != 0 ? 8 : 0);
    m_entry.nForm = m_nFormNumber;
}

void CCwPrjDoc::Refresh()
{
    // The document's own unit is made current again before anything is read, as another window may
    // have changed it.
    if (!GetUnitCode().isEmpty())
        SetCurrentUnit(GetUnitCode());
    // The flag is saved first because LoadAccount overwrites it.
    const int hadSubAccounts = m_bHasSubAccounts;
    LoadAccount();
    const QString groups = m_account.Text(CCwPrj::kGroups);
    // m_previous is the account LoadData showed last. The layout is reloaded just when the columns
    // could differ: other auxiliary groups, a changed sub-account state on an account with groups,
    // a change in quantity or foreign amounts, or no columns yet.
    if (groups != m_previous.Text(CCwPrj::kGroups)
        || (m_account.GetAuxGroupCount() != 0 && hadSubAccounts != m_bHasSubAccounts)
        || m_account.HasQuantity() != m_previous.HasQuantity() || m_account.HasForeign() != m_previous.HasForeign()
        || m_nShownColumns == 0)
        LoadFormat();
    m_nExtraCells = kHiddenCells;
    CCwDoc::Refresh();
}

bool CCwPrjDoc::IsReadOnly()
{
    // Year-begin balances are fixed once a month of the year is closed; a count that could
    // not be read keeps them fixed too.
    bool ok = false;
    const int closed = ReadClosedMonths(m_pDb, &ok);
    if (!ok || closed > 0)
        return true;
    if (!m_account.GetOption(nullptr, 2))
        return true;
    // Balances are entered for a leaf unit; a unit with others below it is shown but not edited.
    if (!CheckLeafUnit(GetUnitCode(), nullptr))
        return true;
    // An account with both auxiliary groups and sub-accounts can be looked at but not edited here.
    return m_account.GetAuxGroupCount() != 0 && m_bHasSubAccounts;
}

int CCwPrjDoc::RowFlags(int row) const
{
    // The first hidden cell, right after the shown ones, holds the flags as text. A row out of
    // range counts as having none.
    return row >= 0 && row < m_rows.size() ? m_rows[row].value(m_nShownColumns).toInt() : 0;
}

void CCwPrjDoc::LoadData()
{
    // Kept for the comparison in the next Refresh.
    m_previous = m_account;
    m_rows.clear();
    m_rowFlags.clear();
    m_nExtraCells = kHiddenCells;
    // A column that isn't part of the layout has a negative position, which is why the writes
    // below test for it.
    const int codeColumn = Column(COL_CODE);
    const int nameColumn = Column(COL_NAME);
    const int directionColumn = Column(COL_DIRECTION);
    const int unitColumn = Column(COL_UNIT);
    const int currencyColumn = Column(COL_CURRENCY);
    const int quantityColumn = Column(COL_QUANTITY);
    const int priceColumn = Column(COL_PRICE);
    const int foreignColumn = Column(COL_FOREIGN);
    const int rateColumn = Column(COL_RATE);
    const int amountColumn = Column(COL_AMOUNT);
    const QString unit = GetUnitCode();
    const bool aux = IsAuxMode();

    CLedgerBookContext context(m_pDb, m_nBook);
    QList<CCwPrj> rowAccounts;
    if (aux) {
        // An account without a direction is treated as direction 1, here and wherever a direction
        // is shown or saved.
        const int direction = m_account.Direction() == 0 ? 1 : m_account.Direction();
        context.SumByAccount(direction, m_account.CodeValue());
    } else {
        // A branch made up of the account alone gives a single row for it; otherwise its direct
        // children become the rows.
        if (m_family.size() == 1 && m_family[0].CodeValue() == m_account.CodeValue()) {
            rowAccounts << CCwPrj(m_family[0]);
        } else {
            // (A lookup in the records makes the found record its own: a reader of its own.)
            CKxTabArray children;
            CCwPrj reader(m_nBook);
            reader.FindInRecords(m_account.CodeValue(), &m_family, CKxTab::MATCH_CHILDREN, &children);
            for (int i = 0; i < children.size(); ++i)
                rowAccounts << CCwPrj(children[i]);
        }
        for (CCwPrj& a : rowAccounts)
            a.m_nBook = m_nBook;
        // The row loop pairs line i with rowAccounts[i], so neither list may be sorted or filtered
        // after this call.
        context.LoadYearBeginTotals(m_account.CodeValue(), rowAccounts);
    }

    // In auxiliary mode the rows belong to the same account, so its flags are worked out once.
    int accountFlags = 0;
    if (m_account.GetProperty(CCwPrj::P_INTERFACE) != 0)
        accountFlags |= ROW_INTERFACE;
    if (m_account.HasQuantity())
        accountFlags |= ROW_QUANTITY;
    if (m_account.HasForeign())
        accountFlags |= ROW_FOREIGN;

    for (int i = 0; i < context.m_lines.size(); ++i) {
        const CVoucherLine& line = context.m_lines.at(i);
        QStringList row;
        QString flagText;
        MakeEmptyRow(row, flagText);
        int flags = 0;
        if (aux) {
            flags = accountFlags;
            for (int p = 0; p < 5; ++p) {
                const int c = Column(COL_AUX + p);
                if (c < 0 || m_account.GetAuxGroup(p) < 0)
                    continue;
                // The key begins with the group of the item, which the column already names, so it
                // is cut off for display: "3012" shows as "012".
                row[c] = line.K[p].mid(1);
                CCwPrj item(-1);
                const QString code = line.K[p];
                const int answer = item.CheckLeafAccount(m_pDb, -1, &code, &unit);
                // An answer other than 1 marks the cell in the flag text. Answer 2 is marked too,
                // but the item is still looked up below so that its name can be shown.
                if (answer != 1 && c < flagText.size())
                    flagText[c] = QLatin1Char('1');
                if (answer == 1 || answer == 2) {
                    CCwPrj stored(-1);
                    if (stored.LoadByKey(m_pDb, -1, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0) {
                        // The hidden cell for item p lies p + 1 places after the last shown
                        // column, behind the flags.
                        row[m_nShownColumns + 1 + p] = QStringLiteral("%1 %2").arg(stored.CodeValue(), stored.NameValue());
                        // Unit and currency come from the items here, not from the account; if
                        // more than one item has them, the later one is shown.
                        if (unitColumn >= 0 && stored.HasQuantity())
                            row[unitColumn] = stored.Text(CCwPrj::kQuantityUnit);
                        if (currencyColumn >= 0 && stored.HasForeign())
                            row[currencyColumn] = stored.Text(CCwPrj::kCurrency);
                    }
                }
            }
            if (directionColumn >= 0)
                row[directionColumn] = GetBalanceDirectionText(m_account.Direction() == 0 ? 1 : m_account.Direction());
        } else {
            CCwPrj a = rowAccounts.value(i);
            CKxTabArray below;
            // The branch is still in memory, so sub-accounts are found there without another
            // query.
            CCwPrj reader(m_nBook);
            if (reader.FindInRecords(a.CodeValue(), &m_family, CKxTab::MATCH_DESCENDANTS, &below) > 0)
                flags |= ROW_SUBACCOUNTS;
            if (a.GetProperty(CCwPrj::P_INTERFACE) != 0)
                flags |= ROW_INTERFACE;
            if (a.HasQuantity())
                flags |= ROW_QUANTITY;
            if (a.HasForeign())
                flags |= ROW_FOREIGN;
            if (a.GetAuxGroupCount() != 0)
                flags |= ROW_AUX;
            if (codeColumn >= 0)
                row[codeColumn] = a.CodeValue();
            if (nameColumn >= 0)
                row[nameColumn] = a.NameValue();
            if (directionColumn >= 0)
                row[directionColumn] = GetBalanceDirectionText(a.Direction() == 0 ? 1 : a.Direction());
            if (unitColumn >= 0)
                row[unitColumn] = a.Text(CCwPrj::kQuantityUnit);
            if (currencyColumn >= 0)
                row[currencyColumn] = a.Text(CCwPrj::kCurrency);
        }
        // RowFlags reads the flags back from this cell.
        row[m_nShownColumns] = QString::number(flags);
        if (quantityColumn >= 0)
            row[quantityColumn] = DoubleToText(line.NU);
        // The price is derived from amount and quantity: 2500 for 100 pieces shows 25. A quantity
        // of practically zero leaves the cell empty instead of dividing by it; the rate is treated
        // the same way.
        if (priceColumn >= 0 && std::fabs(line.NU) > 1e-7)
            row[priceColumn] = DoubleToText(line.MY / line.NU);
        if (foreignColumn >= 0)
            row[foreignColumn] = DoubleToText(line.WB);
        if (rateColumn >= 0 && std::fabs(line.WB) > 1e-7)
            row[rateColumn] = DoubleToText(line.MY / line.WB);
        if (amountColumn >= 0)
            row[amountColumn] = DoubleToText(line.MY);
        m_rows.append(row);
        m_rowFlags.append(flagText);
    }
    // The branch is needed for building the rows alone. A further LoadData needs LoadAccount
    // first, or a non-auxiliary account would get no rows.
    m_family.RemoveAll();
    RefreshReadOnly();
}

bool CCwPrjDoc::IsRowEntered(int row)
{
    // Rows tied to an interface, to sub-accounts or to auxiliary items don't count as entered
    // here, whatever their cells contain.
    if (RowFlags(row) & (ROW_INTERFACE | ROW_SUBACCOUNTS | ROW_AUX))
        return false;
    return CCwDoc::IsRowEntered(row);
}

// Saves in a fixed order: permission, table lock, row checks, deleted combinations, transaction,
// log. A failure on the way returns false, and nothing is committed before the last line has been
// written.
bool CCwPrjDoc::SaveData(int)
{
    m_nFailedRow = -1;
    m_nFailedColumn = -1;
    m_strFailure.clear();
    // Records where saving failed, moves the cursor there in the form views, shows the message if
    // there is one, and returns false so that callers can return its result directly. A negative
    // column becomes 0.
    auto fail = [this](int row, int column, const QString& message) {
        m_nFailedRow = row;
        m_nFailedColumn = column < 0 ? 0 : column;
        m_strFailure = message;
        for (IKxDocView* v : GetViews()) {
            if (auto* view = dynamic_cast<CKxFormView*>(v)) {
                view->SetCurrentCell(m_nFailedRow, m_nFailedColumn, kPrjDocTextArea);
                view->ScrollToCurrentCell();
            }
        }
        if (!message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONSTOP);
        return false;
    };
    // The window's state decides, not only its menu: a closed month, a missing right or a
    // unit that is not a leaf keep the balances as they are.
    if (IsReadOnly())
        return fail(0, 0, QStringLiteral("年初余额不能修改！"));
    const CCwPrj chart(m_nBook);
    if (!m_pDb->LockExclusiveWrite(chart.GetTableName(m_nBook),
                                   QStringLiteral("保存%1年初余额").arg(chart.GetCaption(m_nBook))))
        return false;
    // Releases the table lock on every way out from here on. It is declared after the lock was
    // obtained, so a refused lock isn't released, and before the transaction, so the lock outlasts
    // it.
    struct Unlock
    {
        CKxDatabase* db;
        ~Unlock() { db->UnlockExclusiveWrite(); }
    } unlock{m_pDb};

    CLedgerBookContext a(m_pDb, m_nBook);
    int row = 0;
    int column = 0;
    QString message;
    // The lines collected in `a` are what gets saved; OPNO holds the row of each, so a later
    // failure can point to it.
    if (!CheckAccounts(1, a, &row, &column, &message))
        return fail(row, column, message);
    // Lines are compared with the ones before them, so the later of two equal combinations is
    // reported.
    for (int i = 0; i < a.m_lines.size(); ++i) {
        for (int j = 0; j < i; ++j) {
            if (a.m_lines.at(i).IsSameAccount(a.m_lines.at(j)))
                return fail(a.m_lines.at(i).OPNO.toInt(), 0, QStringLiteral("出现相同的辅助核算项组合！"));
        }
    }
    CLedgerBookContext b(m_pDb, m_nBook);
    if (IsAuxMode()) {
        // A combination that has a balance now and no row any more was deleted: it is saved as
        // zero, which clears it.
        const int direction = m_account.Direction() == 0 ? 1 : m_account.Direction();
        // The stored balances are read again under the lock, not taken from what the window loaded
        // earlier.
        b.SumByAccount(direction, m_account.CodeValue());
        for (const CVoucherLine& stored : std::as_const(b.m_lines)) {
            bool kept = false;
            for (const CVoucherLine& line : std::as_const(a.m_lines))
                kept = kept || line.IsSameAccount(stored);
            if (kept)
                continue;
            // The copy keeps the account and items of the stored line and loses just its values.
            // Row -1 says that the window has no row for it; an error on such a line is shown at
            // row 0.
            CVoucherLine cleared = stored;
            cleared.MY = cleared.NU = cleared.WB = 0;
            cleared.F = direction;
            cleared.OPNO = QStringLiteral("-1");
            a.m_lines.append(cleared);
        }
    }
    const QString unit = GetCurrentUnitCode();
    {
        // A line that can't be saved returns before Commit, so part of the balances isn't
        // committed without the rest.
        CKxTransaction tx(m_pDb);
        if (!tx.IsActive())
            return fail(0, 0, QString());
        for (const CVoucherLine& line : std::as_const(a.m_lines)) {
            b.m_line = line;
            if (b.SaveYearBeginBalance(&unit) < 0) {
                const int r = line.OPNO.toInt();
                return fail(r < 0 ? 0 : r, Column(COL_AMOUNT),
                            QStringLiteral("科目：%1的年初余额不能保存！").arg(line.GetKeyText()));
            }
        }
        if (!tx.Commit())
            return fail(0, 0, QString());
    }
    // The log is written after the commit, so it names balances that were really stored, including
    // combinations cleared to zero.
    for (const CVoucherLine& line : std::as_const(a.m_lines))
        CKxLogTask(m_account.GetModule(), 1, QStringLiteral("保存年初余额，科目：%1").arg(line.GetKeyText()));
    return true;
}

// The default head note uses these two names, so they must match the text in MakeDefaultHeadNotes.
void CCwPrjDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#cw_code"), m_account.CodeValue(), QStringLiteral("科目代码"));
    SetPrintVariable(QStringLiteral("#cw_name"), m_account.NameValue(), QStringLiteral("科目名称"));
}

void CCwPrjDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class decides first; the cases below then replace its text or its choice to remove
    // a command.
    CCwDoc::GetCommandText(command, remove, text);
    switch (command) {
    case ID_CW_FIND_ACCOUNT: text = QStringLiteral("查找科目"); remove = false; break;
    case ID_CW_DETAIL_BOOK: text = QStringLiteral("查账"); remove = false; break;
    case 57600: text = QStringLiteral("新增科目"); remove = false; break;
    case 57601: text = QStringLiteral("修改科目"); remove = false; break;
    case 57603: text = QStringLiteral("保存余额"); remove = false; break;
    case 43030: case 57605: case 57643: case 57644: remove = true; break;
    default: break;
    }
}

void CCwPrjDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("科目年初余额");
    definition.nTopNum = 2;
    definition.nOpen = 0;
}

void CCwPrjDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    // The column id is COL_AUX plus the position of the group, with gaps for unused positions.
    // LoadData and GetColumnKind rely on the same sum, so the ids must not be closed up.
    for (int p = 0; p < 5; ++p) {
        const int group = m_account.GetAuxGroup(p);
        if (!IsAuxMode() || group < 0)
            continue;
        // A group that is unknown or has no name gets a general caption.
        const QString name = group < m_auxGroups.size() && !m_auxGroups.at(group).NameValue().isEmpty()
                                 ? m_auxGroups.at(group).NameValue()
                                 : QStringLiteral("辅助核算项");
        definition.AddColumn(COL_AUX + p, 2530, 0, 0, name + QStringLiteral("/STRING DIGIT/LEFT"));
    }
    const bool quantity = m_account.HasQuantity();
    const bool foreign = m_account.HasForeign();
    if (!IsAuxMode()) {
        definition.AddColumn(COL_CODE, 1030, 0, 0, QStringLiteral("科目代码/STRING DIGIT/LEFT"));
        definition.AddColumn(COL_NAME, 3099, 0, 0, QStringLiteral("科目名称/STRING DIGIT/LEFT"));
    }
    definition.AddColumn(COL_DIRECTION, 303, 0, 0, QStringLiteral("方\\向/STRING/MID"));
    if (quantity) {
        // The number format depends on whether the account itself names a unit. It can be blank
        // even with a quantity column, for instance when LoadAccount took the setting from a
        // child.
        const QString digits = NumberDigits(!m_account.Text(CCwPrj::kQuantityUnit).trimmed().isEmpty());
        definition.AddColumn(COL_UNIT, 606, 0, 0, QStringLiteral("单位/STRING/MID"));
        definition.AddColumn(COL_QUANTITY, 1018, 0, 4, QStringLiteral("数量/NUMBER/RIGHT/") + digits);
        definition.AddColumn(COL_PRICE, 1018, 2, 4, QStringLiteral("单价/NUMBER/RIGHT/") + digits);
    }
    if (foreign) {
        const QString digits = NumberDigits(!m_account.Text(CCwPrj::kCurrency).trimmed().isEmpty());
        definition.AddColumn(COL_CURRENCY, 606, 0, 0, QStringLiteral("币种/STRING/MID"));
        definition.AddColumn(COL_FOREIGN, 1018, 0, 4, QStringLiteral("外币/NUMBER/RIGHT/") + digits);
        definition.AddColumn(COL_RATE, 1018, 2, 4, QStringLiteral("汇率/NUMBER/RIGHT/") + digits);
    }
    definition.AddColumn(COL_AMOUNT, 1218, 2, 2, QStringLiteral("金额/NUMBER/RIGHT"));
    // This comes last so that the finished set of columns is marked.
    MarkValueColumns(definition);
}

// Answers 1 for a column that fits the current account and 0 for one that doesn't, by the same
// conditions as MakeDefaultColumns.
int CCwPrjDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    // The last two digits of the type are the column id, so types 3 and 203 mean the same column.
    const int id = definition.aColumns.value(position).nType % 100;
    switch (id) {
    case COL_CODE:
    case COL_NAME:
        return IsAuxMode() ? 0 : 1;
    case COL_UNIT:
    case COL_QUANTITY:
    case COL_PRICE:
        return m_account.HasQuantity() ? 1 : 0;
    case COL_CURRENCY:
    case COL_FOREIGN:
    case COL_RATE:
        return m_account.HasForeign() ? 1 : 0;
    case COL_DIRECTION:
    case COL_AMOUNT:
        return 1;
    default:
        // Five ids from COL_AUX on stand for the auxiliary positions; one counts if the account
        // has a group there.
        if (id >= COL_AUX && id < COL_AUX + 5)
            return IsAuxMode() && m_account.GetAuxGroup(id - COL_AUX) >= 0 ? 1 : 0;
        return 0;
    }
}

void CCwPrjDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.AddHeadNote(0, 0, 0, 0, 0, QStringLiteral("科目"), QStringLiteral("科目：#cw_code #cw_name"));
    definition.AddHeadNote(0, 0, 45, 0, 0, QStringLiteral("年度"), QStringLiteral("#dy 年度"));
    definition.AddHeadNote(1, 0, 0, 0, 0, QStringLiteral("主体名"), QString());
    definition.AddHeadNote(1, 0, 80, 1, 0, QStringLiteral("主管名"), QStringLiteral("会计主管：#co_manager"));
}

// Adds one row to the running sums, with 贷 rows counted as negative: 借 500 and 贷 200 leave 300.
// FillTotalRow later turns the sign back into a direction.
int CCwPrjDoc::AddRowToTotals(const QStringList& row, QList<double>& sums)
{
    const int directionColumn = Column(COL_DIRECTION);
    const double sign = directionColumn >= 0 && row.value(directionColumn).trimmed() == QStringLiteral("贷") ? -1 : 1;
    // The sign applies to these three columns; another summed column is added as it stands.
    const int signed_[] = {Column(COL_QUANTITY), Column(COL_FOREIGN), Column(COL_AMOUNT)};
    for (int c = 0; c < m_nShownColumns && c < sums.size(); ++c) {
        if (!IsSummedColumn(c))
            continue;
        // Thousands separators are removed before the conversion, so "1,200.50" counts as 1200.5.
        double v = TextToDouble(QString(row.value(c)).remove(QLatin1Char(',')));
        if (c == signed_[0] || c == signed_[1] || c == signed_[2])
            v *= sign;
        sums[c] += v;
    }
    return 1;
}

// Turns the signed sums into the texts of the total row. A sum of -300 for the amount and -30 for
// the quantity shows 贷, 300 and 30, with a price of 10.
void CCwPrjDoc::FillTotalRow(const QList<double>& sums, QStringList& texts) const
{
    const int q = Column(COL_QUANTITY);
    const int p = Column(COL_PRICE);
    const int f = Column(COL_FOREIGN);
    const int r = Column(COL_RATE);
    const int a = Column(COL_AMOUNT);
    const int d = Column(COL_DIRECTION);
    double quantity = q >= 0 ? sums.value(q) : 0;
    double foreign = f >= 0 ? sums.value(f) : 0;
    double amount = a >= 0 ? sums.value(a) : 0;
    // The amount decides the direction; quantity and then foreign amount are asked just when it is
    // zero. If the three are zero, the row shows 平.
    int sign = CompareToZero(amount);
    if (sign == 0)
        sign = CompareToZero(quantity);
    if (sign == 0)
        sign = CompareToZero(foreign);
    // The three values are turned together, so one whose sign differs from the deciding value is
    // shown as negative.
    const double factor = sign < 0 ? -1 : 1;
    quantity *= factor;
    foreign *= factor;
    amount *= factor;
    // Price and rate come from the totals, because a sum of the rows' prices would mean nothing. A
    // divisor near zero gives 0.
    const double price = std::fabs(quantity) > 1e-7 ? amount / quantity : 0;
    const double rate = std::fabs(foreign) > 1e-7 ? amount / foreign : 0;
    auto put = [&texts](int c, double v) {
        if (c >= 0 && c < texts.size())
            texts[c] = QString::asprintf("%lf", v);
    };
    // Cells of quantities and foreign amounts are left untouched when the account doesn't have
    // them.
    if (m_account.HasQuantity()) {
        put(q, quantity);
        put(p, price);
    }
    if (m_account.HasForeign()) {
        put(f, foreign);
        put(r, rate);
    }
    put(a, amount);
    if (d >= 0 && d < texts.size())
        texts[d] = sign > 0 ? QStringLiteral("借") : sign < 0 ? QStringLiteral("贷") : QStringLiteral("平");
}

// The bill document: choosing, opening, showing and browsing bills, the default form, the
// command captions and the save. The view is in CwDsFzView.cpp.

#include "CwDsFzDoc.h"

#include "KxClock.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherDirDlg.h"

#include <QDate>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// The single-entry ledger's module: rights, the directory kind and the operation log.
constexpr int kFzModule = 2;
constexpr int kFzLogFunction = 10;

// Fits RunVoucherDirectory to the DirectoryRunner signature by passing null for the one argument a
// runner does not have.
bool FzRunDirectory(int kind, QStringList& params, int iconId, bool hideNew, QString* keys, bool* newChosen)
{
    return RunVoucherDirectory(kind, params, iconId, hideNew, nullptr, keys, newChosen);
}

// The runner is a function-local static, so it is built on the first call and shared by all
// documents. It is returned by reference so that SetDirectoryRunner can replace it in place.
CCwDsFzDoc::DirectoryRunner& FzDirectoryRunner()
{
    static CCwDsFzDoc::DirectoryRunner runner = FzRunDirectory;
    return runner;
}

// Writes `picked` only after OK with an account selected; on Cancel the caller's string stays as
// it was.
bool FzPickAccountByDialog(CKxDatabase* db, const QString& start, QString* picked)
{
    CCwDsFzPrjDlg dlg(db, start);
    if (dlg.DoModal() != IDOK || !dlg.Chart())
        return false;
    *picked = dlg.Chart()->CodeValue();
    return true;
}

CCwDsFzDoc::AccountPicker& FzAccountPicker()
{
    static CCwDsFzDoc::AccountPicker picker = FzPickAccountByDialog;
    return picker;
}

// Empty parts are dropped, so "a;;b;" gives just a and b, and an empty text gives no keys at all.
QStringList FzSplitKeys(const QString& text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Counts fields from 0: in "202403_0007_01" field 0 is "202403", field 1 is "0007" and field 2 is
// "01". A field the key lacks comes back empty, which is how a key without a unit passes through.
QString FzKeyField(const QString& key, int n)
{
    return key.split(QLatin1Char('_')).value(n);
}

// "name", or "name(code)" when the operator has no name.
QString FzOperatorText(const QString& code)
{
    if (code.isEmpty())
        return QString();
    const QString name = GetOperatorName(code);
    return name.isEmpty() ? FormatString("%s(%s)", name, code) : name;
}

// Amounts within 1e-9 of zero become an empty cell, so rounding residue is not shown as a number.
QString FzNumberText(double value)
{
    return std::fabs(value) < 1e-9 ? QString() : DoubleToText(value);
}

// The ids (last two digits) of the shown columns, in order.
QList<int> FzShownIds(const CFormDefinition& definition)
{
    QList<int> ids;
    for (const CFormItem& c : definition.aColumns) {
        // An nType of 120 is listed as id 20, while a plain 20 is left out.
        if (c.nType >= 100)
            ids.append(c.nType % 100);
    }
    return ids;
}

// Releases the write lock on whichever return SaveDocument takes. Create it only after
// LockExclusiveWrite has succeeded, or it would release a lock that was not obtained.
struct FzSaveUnlock
{
    CKxDatabase* db;
    ~FzSaveUnlock() { db->UnlockExclusiveWrite(); }
};

} // namespace

// The old runner is copied before the assignment, so handing the result back undoes the swap.
// Replacing null here also keeps an empty function out of the shared static.
CCwDsFzDoc::DirectoryRunner CCwDsFzDoc::SetDirectoryRunner(DirectoryRunner runner)
{
    DirectoryRunner before = FzDirectoryRunner();
    FzDirectoryRunner() = runner ? std::move(runner) : DirectoryRunner(FzRunDirectory);
    return before;
}

CCwDsFzDoc::AccountPicker CCwDsFzDoc::SetAccountPicker(AccountPicker picker)
{
    AccountPicker before = FzAccountPicker();
    FzAccountPicker() = picker ? std::move(picker) : AccountPicker(FzPickAccountByDialog);
    return before;
}

CCwDsFzDoc::CCwDsFzDoc()
{
    m_nBook = 2;
    m_account = CCwPrj(2);
}

CCwDsFzDoc::~CCwDsFzDoc() = default;

QStringList& CCwDsFzDoc::OpenParameters()
{
    return m_pTemplate ? m_pTemplate->m_openModes : m_ownParameters;
}

// ===== Set-up =======================================================================================

void CCwDsFzDoc::InitDocument()
{
    CCwDoc::InitDocument();
    m_nBook = 2;
    if (!m_pDb)
        m_pDb = KxContext().GetDatabase();
    SetTitle(QStringLiteral("账单明细表"));
    SetColumnBits(0);
    m_nKeyIndex = 0;
    m_strKeys.clear();
    m_nExtraCells = FZ_CELLS;
    QStringList& params = OpenParameters();
    // A list shorter than 20 is rebuilt as a whole, because the fixed slots below 20 are indexed
    // directly and the keys of saved bills are appended behind them.
    if (params.size() < 20) {
        params = QStringList(20, QString());
        const QDate today = KxClock::Today();
        params[0] = today.toString(QStringLiteral("yyyyMM"));
        params[1] = QStringLiteral("0001");
        // The year comes from the environment and only month and day from the clock: with m_nPY
        // 2024 on 5 March the text is "20240305".
        params[2] = QString::number(GetAppEnvironment().m_nPY) + today.toString(QStringLiteral("MMdd"));
        params[8] = QStringLiteral("-1");
        for (int i = OP_SHOW_SUMMARY; i <= OP_FULL_NAME; ++i)
            params[i] = QStringLiteral("1");
    }
    m_bShowSummary = TextToInt(params.at(OP_SHOW_SUMMARY));
    m_bCodeFirst = TextToInt(params.at(OP_CODE_FIRST));
    m_bFullName = TextToInt(params.at(OP_FULL_NAME)) != 0 ? 1 : 0;
    m_account = CCwPrj(2);
    LoadAccount(params.at(OP_ACCOUNT));
    // Points into m_header itself. Later loads assign to m_header in place, so the pointer stays
    // valid and shows the reviewer of the current bill.
    m_pReviewer = &m_header.OPN;
    m_auxGroups.clear();
    CCwPrj::GetAuxGroups(m_pDb, m_auxGroups);
}

// A header without a maker counts as the operator's own. Unread lines lock the bill as well, since
// saving an incomplete grid would replace the stored lines with it.
bool CCwDsFzDoc::IsReadOnly()
{
    return !HasModuleRight(kFzModule, QStringLiteral("12")) || !m_header.OPN.isEmpty()
           || (!m_header.OPP.isEmpty() && m_header.OPP != KxContext().GetOperatorCode()) || !m_strUnreadLines.isEmpty();
}

void CCwDsFzDoc::SaveOpenMode()
{
    // The bits describe the account now shown, so they are cleared before the base class runs;
    // opening a bill computes them again.
    SetColumnBits(0);
    QStringList& params = OpenParameters();
    if (params.size() >= 20) {
        params[OP_SHOW_SUMMARY] = QString::number(m_bShowSummary);
        params[OP_CODE_FIRST] = QString::number(m_bCodeFirst);
        params[OP_FULL_NAME] = QString::number(m_bFullName);
        params[OP_ACCOUNT] = m_account.CodeValue();
    }
    CCwDoc::SaveOpenMode();
}

// The account is blank after any failure: it is reset before the look-up and again if that finds
// nothing, so no part of an earlier or half-read account remains. Callers that ignore the result
// then see an account without a code.
bool CCwDsFzDoc::LoadAccount(const QString& code)
{
    m_account = CCwPrj(2);
    if (code.isEmpty())
        return false;
    const QString unit = UnitOrCurrent();
    if (m_account.LoadByKey(m_pDb, 2, code, nullptr, CKxTab::MATCH_KEY, &unit, 0) > 0)
        return true;
    m_account = CCwPrj(2);
    return false;
}

// For example, quantity on, foreign off, summary shown and two groups give 1 + 0 + 4 + 16 = 21. A
// negative group count is raised to 0, as it would otherwise spoil the lower bits.
int CCwDsFzDoc::ComputeColumnBits() const
{
    return (m_account.GetProperty(CCwPrj::P_QUANTITY) != 0 ? 1 : 0)
           + 2 * (m_account.GetProperty(CCwPrj::P_FOREIGN) != 0 ? 1 : 0) + 4 * (m_bShowSummary ? 1 : 0)
           + 8 * std::max(0, m_account.GetAuxGroupCount());
}

// ===== Choosing and opening =========================================================================

int CCwDsFzDoc::LoadBillOfKey(const QString& key)
{
    // The unit is taken from the document and not from the key, so callers must call SetUnit
    // first. m_header is assigned only once the directory row has been found, and a miss leaves
    // the shown header alone.
    CVoucherBook book(m_pDb, 2);
    const QString unit = GetUnitCode();
    CVoucherHeader header;
    bool ok = true;
    const int n = book.LoadVoucherHeader(&unit, key.left(6), FzKeyField(key, 1), &header, &ok);
    if (n <= 0 || !ok)
        return 0;
    m_header = header;
    // The account is the one of the bill's lines.
    CVoucherBook lines(m_pDb, 2);
    // The first line that names an account decides. If no line does, m_account keeps its earlier
    // value and the bill still counts as found.
    if (lines.LoadVoucherLines(&unit, header.TT, header.CER) > 0) {
        for (const CVoucherLine& line : std::as_const(lines.m_lines)) {
            if (!line.KNO.isEmpty()) {
                LoadAccount(line.KNO);
                break;
            }
        }
    }
    return 1;
}

// Two paths share this method. A bill picked in the directory is loaded and returns early; a new
// bill, asked for by flag or chosen inside the directory, falls through to the rights check and
// the account picker. No rows are filled here: m_nOpenMode tells PrepareNew which kind to show.
bool CCwDsFzDoc::ChooseBill(int flag)
{
    m_nKeyIndex = 0;
    m_strKeys.clear();
    if (flag == 1) {
        // The directory works on a copy, so cancelling it leaves the shared parameters unchanged.
        QStringList params = OpenParameters();
        QString keys;
        bool newChosen = false;
        const DirectoryRunner& run = FzDirectoryRunner();
        if (!run || !run(kFzModule, params, m_entry.nIcon, false, &keys, &newChosen))
            return false;
        OpenParameters() = params;
        m_strKeys = keys;
        if (!newChosen) {
            // Only the first key is opened; the whole list stays in m_strKeys for BrowseBill to
            // step through. The unit must be set before the load, which reads it back from the
            // document.
            const QString first = FzSplitKeys(m_strKeys).value(0);
            SetUnit(FzKeyField(first, 2));
            m_nOpenMode = 1;
            if (LoadBillOfKey(first) <= 0)
                return false;
            SetColumnBits(ComputeColumnBits());
            m_bSeveralKeys = FzSplitKeys(m_strKeys).size() > 1 ? 1 : 0;
            return true;
        }
    }
    if (!HasModuleRight(kFzModule, QStringLiteral("12"))) {
        KxError(QStringLiteral("您无单据制作权！"));
        return false;
    }
    m_strKeys = QString::fromLatin1(kNewBillKey);
    QString picked;
    const AccountPicker& pick = FzAccountPicker();
    if (!pick || !pick(m_pDb, m_account.CodeValue(), &picked))
        return false;
    // The unit comes before LoadAccount, which looks the code up under the document's unit. The
    // directory path may have left another one set.
    SetUnit(GetCurrentUnitCode());
    LoadAccount(picked);
    if (m_account.GetAuxGroupCount() <= 0) {
        // A picker that let one through is not trusted: the bill's rows are auxiliary items.
        KxError(QStringLiteral("账单科目应该带辅助核算！"));
        return false;
    }
    m_nOpenMode = 0;
    SetColumnBits(ComputeColumnBits());
    m_bSeveralKeys = 0;
    return true;
}

// Each parameter may itself hold several keys, so "a;b" counts as two and OpenWithKeys turns it
// down.
bool CCwDsFzDoc::OpenWithParameters(const QStringList& parameters)
{
    QStringList keys;
    for (const QString& p : parameters)
        keys += FzSplitKeys(p);
    return OpenWithKeys(keys);
}

bool CCwDsFzDoc::OpenWithKeys(const QStringList& keys)
{
    m_nKeyIndex = 0;
    m_strKeys = keys.join(QLatin1Char(';'));
    m_bSeveralKeys = 0;
    // Exactly one key is accepted. With none or several the call fails, though m_strKeys has
    // already been replaced.
    if (keys.size() != 1)
        return false;
    SetUnit(FzKeyField(keys.first(), 2));
    m_nOpenMode = 1;
    if (LoadBillOfKey(keys.first()) <= 0)
        return false;
    SetColumnBits(ComputeColumnBits());
    return true;
}

// Mode 1 means that a stored bill's header is already in m_header; in any other mode a blank bill
// is made.
void CCwDsFzDoc::PrepareNew()
{
    if (m_nOpenMode == 1)
        LoadData();
    else
        NewBill();
}

void CCwDsFzDoc::LoadData()
{
    if (m_nOpenMode == 0) {
        NewBill();
        return;
    }
    // The header was read when the bill was chosen, so only the lines remain to be loaded. The
    // baseline keeps the stored period and number, which SaveDocument needs to find the bill after
    // the user has edited them.
    m_baseline = m_header;
    ShowBill();
    RefreshReadOnly();
    ReportUnreadLines();
}

// The rows are emptied before the header is made, and the notes are filled only after it, because
// they are written from m_header. The read-only state comes last, as it depends on the new
// header's maker and reviewer.
void CCwDsFzDoc::NewBill()
{
    m_strUnreadLines.clear();
    m_rows.clear();
    m_rowFlags.clear();
    AppendEmptyRow();
    const QString typed = OpenParameters().value(OP_LAST_DATE);
    // The date of the last saved bill is proposed again if it has eight characters, such as
    // "20240305"; otherwise today is used.
    const QString date = typed.size() == 8 ? typed : KxClock::Today().toString(QStringLiteral("yyyyMMdd"));
    CLedgerBookContext book(m_pDb, 2);
    const QString unit = GetUnitCode();
    QString exhausted;
    m_header = book.NewVoucherHeader(QString(), &unit, date, &exhausted);
    // Running out of numbers is only reported and the form still opens. SaveDocument later insists
    // on a positive number.
    if (m_header.CER.isEmpty() && !exhausted.isEmpty())
        KxError(exhausted);
    m_header.bz = 2;
    // A blank baseline says that no stored bill stands behind the form yet.
    m_baseline = CVoucherHeader();
    int toNotes = 1;
    ForEachNote(&toNotes);
    m_strMaker = FormatString("%s(%s)", KxContext().GetOperatorName(), m_header.OPP);
    m_strReviewer.clear();
    RefreshReadOnly();
}

void CCwDsFzDoc::ShowBill()
{
    CKxBusyCursor busy;
    m_strMaker = FzOperatorText(m_header.OPP);
    m_strReviewer = FzOperatorText(m_header.OPN);
    int toNotes = 1;
    ForEachNote(&toNotes);
    CLedgerBookContext book(m_pDb, 2);
    const QString unit = GetUnitCode();
    QList<CVoucherLine> details;
    bool read = true;
    // A failed read does not stop the display: whatever lines arrived are shown, but the error
    // text is kept. That text makes the bill read-only and makes SaveDocument refuse.
    book.LoadVoucherLinesSplit(&unit, m_header.TT, m_header.CER, details, &read);
    m_strUnreadLines = read ? QString() : m_pDb->LastError();
    m_rows.clear();
    m_rowFlags.clear();
    const int summary = Column(COL_SUMMARY);
    const int quantity = Column(COL_QUANTITY);
    const int foreign = Column(COL_FOREIGN);
    const int price = Column(COL_PRICE);
    const int rate = Column(COL_RATE);
    const int debit = Column(COL_DEBIT);
    const int credit = Column(COL_CREDIT);
    for (const CVoucherLine& line : std::as_const(details)) {
        QStringList cells;
        QString flags;
        MakeEmptyRow(cells, flags);
        // The hidden cells sit behind the shown columns, so the row must reach its full length
        // before they are written by index.
        while (cells.size() < m_nShownColumns + FZ_CELLS)
            cells.append(QString());
        m_rows.append(cells);
        m_rowFlags.append(flags);
        const int row = int(m_rows.size()) - 1;
        QStringList& r = m_rows[row];
        // The summary always goes to its hidden cell, even when the column is shown, so that it
        // survives switching the column off and on.
        r[m_nShownColumns + FZ_CELL_SUMMARY] = line.MRY;
        if (summary >= 0)
            r[summary] = line.MRY;
        if (quantity >= 0)
            r[quantity] = FzNumberText(line.NU);
        if (foreign >= 0)
            r[foreign] = FzNumberText(line.WB);
        // The unit price is not read from the line but worked out: an amount of 300 for a quantity
        // of 12 shows 25. A quantity near zero leaves the cell empty and avoids the division; the
        // rate below follows the same rule.
        if (price >= 0 && std::fabs(line.NU) > 0.000001)
            r[price] = DoubleToText(line.MY / line.NU);
        if (rate >= 0 && std::fabs(line.WB) > 0.000001)
            r[rate] = DoubleToText(line.MY / line.WB);
        const int side = line.F > 0 ? debit : credit;
        if (side >= 0)
            r[side] = DoubleToText(line.MY);
        FillAuxCells(line.K, row);
    }
    // The grid keeps at least one row, so there is somewhere to type.
    if (m_rows.isEmpty())
        AppendEmptyRow();
}

// Works on one row and changes three things for each position in use: the shown code, the hidden
// name and the column's flag. ShowBill and both toggles go through here, so the flags always
// follow the same test.
void CCwDsFzDoc::FillAuxCells(const QString codes[5], int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    QStringList& cells = m_rows[row];
    while (cells.size() < m_nShownColumns + FZ_CELLS)
        cells.append(QString());
    QString& flags = m_rowFlags[row];
    const QString unit = UnitOrCurrent();
    for (int i = 0; i < 5; ++i) {
        const int column = Column(COL_AUX + i);
        if (column < 0 || m_account.GetAuxGroup(i) < 0)
            continue;
        const QString& code = codes[i];
        // The stored code starts with the group digit, which the column already implies: "3015" is
        // shown as "015". Code that reads the cell back must put the digit in front again.
        cells[column] = code.mid(1);
        QString name;
        bool leaf = false;
        if (code.size() > 1) {
            CCwPrj item(-1);
            int found = 0;
            if (m_bFullName) {
                // The name becomes the path of names down to the item.
                int stored = 0;
                item.CheckCode(m_pDb, -1, &code, &unit, false, false, &stored);
                found = stored;
            } else {
                found = item.LoadByKey(m_pDb, -1, code, nullptr, CKxTab::MATCH_KEY, &unit, 0);
            }
            if (found > 0) {
                CCwPrj probe(-1);
                // An item counts as a leaf when nothing is found beneath its code.
                leaf = probe.CountByKey(m_pDb, -1, code, CKxTab::MATCH_DESCENDANTS, &unit, 0) == 0;
                // Only a leaf item names the cell; a group of items is as wrong as an unknown code.
                if (leaf)
                    name = item.NameValue();
            }
        }
        cells[m_nShownColumns + FZ_CELL_NAMES + i] = name;
        // Flags are one character per column, so the string is filled up with '0' before the
        // column is set. '1' marks a cell without a valid leaf item, which includes an empty code.
        while (flags.size() <= column)
            flags.append(QLatin1Char('0'));
        flags[column] = leaf ? QLatin1Char('0') : QLatin1Char('1');
    }
}

bool CCwDsFzDoc::BrowseBill(int direction)
{
    CVoucherHeader header = m_header;
    int index = m_nKeyIndex;
    const CCwPrj account = m_account;
    // The step works on copies of the header and the index, so at the end of the list the bill on
    // screen stays untouched.
    if (!StepToAdjacentVoucher(m_strKeys, index, header, direction))
        return false;
    m_header = header;
    m_baseline = header;
    m_nKeyIndex = index;
    m_nOpenMode = 1;
    // The adjacent bill may belong to another account.
    const QString unit = GetUnitCode();
    CVoucherBook lines(m_pDb, 2);
    if (lines.LoadVoucherLines(&unit, header.TT, header.CER) > 0 && !lines.m_lines.isEmpty()
        && !lines.m_lines.first().KNO.isEmpty())
        LoadAccount(lines.m_lines.first().KNO);
    else
        m_account = account;
    const int bits = ComputeColumnBits();
    // The form is rebuilt before ShowBill, which asks for column positions and sizes its rows by
    // them.
    if (bits != GetColumnBits()) {
        SetColumnBits(bits);
        LoadFormat();
    }
    ShowBill();
    RefreshReadOnly();
    ReportUnreadLines();
    return true;
}

// ===== The form =====================================================================================

void CCwDsFzDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("账单明细表");
    definition.nOpen = 0;
    definition.nTopNum = 1;
}

void CCwDsFzDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    const int bits = GetColumnBits();
    definition.AddColumn(1, 3099, 0, 0, QStringLiteral("摘      要/MDBSTRING/LEFT/110"));
    // The column id follows the position i, not the group number, and FillAuxCells relies on that
    // to find the column again. Unused positions get no column, and a group beyond the loaded list
    // gets an empty name.
    for (int i = 0; i < 5; ++i) {
        const int group = m_account.GetAuxGroup(i);
        if (group < 0)
            continue;
        const QString name = group < m_auxGroups.size() ? m_auxGroups.at(group).NameValue() : QString();
        definition.AddColumn(COL_AUX + i, 3030, 0, 0, name + QStringLiteral("/STRING DIGIT/LEFT"));
    }
    // Quantity and price appear together, as do foreign amount and rate, because the second of
    // each pair is derived from the first.
    if (bits & 1) {
        definition.AddColumn(10, 1018, 0, 4, QStringLiteral("数量/NUMBER/RIGHT/000"));
        definition.AddColumn(14, 1018, 2, 4, QStringLiteral("单价/NUMBER/RIGHT/000"));
    }
    if (bits & 2) {
        definition.AddColumn(11, 1018, 0, 4, QStringLiteral("外币/NUMBER/RIGHT/000"));
        definition.AddColumn(15, 1018, 2, 4, QStringLiteral("汇率/NUMBER/RIGHT/000"));
    }
    definition.AddColumn(20, 1218, 2, 2, QStringLiteral("借方金额/NUMBER/RIGHT"));
    definition.AddColumn(22, 1218, 2, 2, QStringLiteral("贷方金额/NUMBER/RIGHT"));
    CKxDoc::MakeDefaultColumns(definition);
}

// Answers 1 for a column the account and options call for and 0 for one they rule out. Ids not
// handled here give 2. The id is the last two digits of nType, so 122 is tested as 22.
int CCwDsFzDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    const int id = definition.aColumns.value(position).nType % 100;
    const int bits = GetColumnBits();
    if (id >= COL_AUX && id < COL_AUX + 5)
        return m_account.GetAuxGroup(id - COL_AUX) >= 0 ? 1 : 0;
    if (id == COL_SUMMARY)
        return m_bShowSummary ? 1 : 0;
    if (id == COL_DEBIT || id == COL_CREDIT)
        return 1;
    if (id == COL_QUANTITY || id == COL_PRICE)
        return (bits & 1) ? 1 : 0;
    if (id == COL_FOREIGN || id == COL_RATE)
        return (bits & 2) ? 1 : 0;
    return 2;
}

void CCwDsFzDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    struct Note {
        int tail, row, percent, use, system;
        const char* name;
        const char* words;
    };
    // The #zd_ and #cur_opr_ names in the words must match those set in SetPrintVariables, and
    // OnNote looks for 出纳员 by its name. A rename has to be made in both places.
    static const Note notes[] = {
        {0, 0, 0, 0, 0, "项目", "项目：(#zd_xm_code)#zd_xm_name"},
        {0, 0, 439, 1, 1, "制证年", "用户录入"},
        {0, 0, 44, 1, 0, "制证年后缀", "年"},
        {0, 0, 247, 1, 1, "制证月", "用户录入"},
        {0, 0, 50, 1, 0, "制证月后缀", "月"},
        {0, 0, 253, 1, 1, "制证日", "用户录入"},
        {0, 0, 56, 1, 0, "制证日后缀", "日"},
        {0, 0, 86, 1, 0, "凭证号前导", "第"},
        {0, 0, 489, 1, 1, "凭证号", "用户录入"},
        {0, 0, 95, 1, 0, "凭证号后缀", "号"},
        {1, 0, 0, 1, 0, "主管名", "会计主管：#co_manager"},
        {1, 0, 20, 1, 0, "记账员", "记账：#cur_opr_jz"},
        {1, 0, 40, 1, 0, "出纳员", "出纳："},
        {1, 0, 60, 1, 0, "复核员", "复核：#cur_opr_fh"},
        {1, 0, 80, 1, 0, "制单员", "制单：#cur_opr_zz"},
    };
    for (const Note& n : notes)
        definition.AddHeadNote(n.tail, n.row, n.percent, n.use, n.system, QString::fromUtf8(n.name),
                               QString::fromUtf8(n.words));
}

void CCwDsFzDoc::OnNote(int position, QString& text, void* argument)
{
    // Without an argument the notes are filled from the header.
    const int direction = argument ? *static_cast<int*>(argument) : 1;
    // The cashier note of a bill is a fixed text, not the header's cashier.
    if (position >= 0 && position < m_def.aNotes.size() && m_def.aNotes.at(position).sNote == QStringLiteral("出纳员"))
        return;
    BindHeaderNote(position, text, m_header, direction);
}

void CCwDsFzDoc::SetPrintVariables()
{
    SetPrintVariable(QStringLiteral("#zd_xm_code"), m_account.CodeValue(), QStringLiteral("项目码"));
    SetPrintVariable(QStringLiteral("#zd_xm_name"), m_account.NameValue(), QStringLiteral("项目名"));
    // Bookkeeper and reviewer print the same person: the header's reviewer fills both.
    SetPrintVariable(QStringLiteral("#cur_opr_jz"), m_strReviewer, QStringLiteral("记账员"));
    SetPrintVariable(QStringLiteral("#cur_opr_fh"), m_strReviewer, QStringLiteral("复核员"));
    SetPrintVariable(QStringLiteral("#cur_opr_zz"), m_strMaker, QStringLiteral("制单员"));
}

void CCwDsFzDoc::GetCommandText(int command, bool& remove, QString& text)
{
    CCwDoc::GetCommandText(command, remove, text);
    // Giving a caption also cancels a removal the base class asked for. Cases that assign `text`
    // directly leave that decision as it was.
    const auto set = [&](const char16_t* caption) {
        text = QString::fromUtf16(caption);
        remove = false;
    };
    switch (command) {
    case 43002: text.clear(); break;
    case ID_FZ_PREVIOUS: set(u"上一张"); break;
    case ID_FZ_NEXT: set(u""); break;
    case ID_CW_NUMBER_MAX: set(u"最大号"); break;
    case ID_CW_NUMBER_GAP: set(u"连续号"); break;
    case ID_CW_FIND_ACCOUNT: set(u"科目"); break;
    case ID_CW_DETAIL_BOOK: set(u"查账"); break;
    case 57600: set(u"新增单据"); break;
    case 57601: text = QStringLiteral("打开单据"); break;
    case 57603: set(u"保存"); break;
    case 57607: text.clear(); break;
    case 57634: case 57635: case 57637: case 57643: case 57644: remove = true; break;
    default: break;
    }
}

// ===== Showing options ==============================================================================

void CCwDsFzDoc::ToggleSummaryColumn()
{
    // Notes the user has typed are taken into the header before LoadFormat rebuilds the form, and
    // are written back to the new notes afterwards. Without this the edits would be lost.
    int toHeader = 0;
    ForEachNote(&toHeader);
    m_bShowSummary = m_bShowSummary ? 0 : 1;
    // The rows keep their cells by column id across the rebuild; the summary comes back from
    // its hidden cell.
    const QList<int> before = FzShownIds(m_def);
    QList<QMap<int, QString>> kept;
    QList<QStringList> hidden;
    for (int r = 0; r < m_rows.size(); ++r) {
        QMap<int, QString> byId;
        for (int c = 0; c < m_nShownColumns && c < before.size(); ++c)
            byId.insert(before.at(c), m_rows[r].value(c));
        kept.append(byId);
        // Cut with the old column count, so it must happen before the rebuild; afterwards the same
        // index would point at other cells.
        hidden.append(m_rows[r].mid(m_nShownColumns));
    }
    SetColumnBits(ComputeColumnBits());
    LoadFormat();
    int toNotes = 1;
    ForEachNote(&toNotes);
    const QList<int> after = FzShownIds(m_def);
    m_rows.clear();
    m_rowFlags.clear();
    for (int r = 0; r < kept.size(); ++r) {
        AppendEmptyRow();
        QStringList& cells = m_rows.last();
        for (int c = 0; c < m_nShownColumns; ++c) {
            const int id = after.value(c, -1);
            // Cells are matched by id because positions shift: without the summary in front, every
            // later column moves one place left. An id that was not shown before gives an empty
            // cell.
            cells[c] = id == COL_SUMMARY ? hidden[r].value(FZ_CELL_SUMMARY) : kept[r].value(id);
        }
        while (cells.size() < m_nShownColumns + FZ_CELLS)
            cells.append(QString());
        for (int k = 0; k < FZ_CELLS; ++k)
            cells[m_nShownColumns + k] = hidden[r].value(k);
        QString codes[5];
        for (int i = 0; i < 5; ++i) {
            const int column = Column(COL_AUX + i);
            // Puts the group digit back in front, so group 3 and a cell of "015" give "3015", the
            // form FillAuxCells expects.
            if (column >= 0 && m_account.GetAuxGroup(i) >= 0)
                codes[i] = QString::number(m_account.GetAuxGroup(i)) + cells.value(column);
        }
        FillAuxCells(codes, int(m_rows.size()) - 1);
    }
    if (m_rows.isEmpty())
        AppendEmptyRow();
}

// The codes are taken from the cells and not from the database, so unsaved entries are kept and
// only names and flags are looked up anew.
void CCwDsFzDoc::ToggleFullName()
{
    m_bFullName = m_bFullName ? 0 : 1;
    for (int r = 0; r < m_rows.size(); ++r) {
        QString codes[5];
        for (int i = 0; i < 5; ++i) {
            const int column = Column(COL_AUX + i);
            if (column >= 0 && m_account.GetAuxGroup(i) >= 0)
                codes[i] = QString::number(m_account.GetAuxGroup(i)) + m_rows[r].value(column);
        }
        FillAuxCells(codes, r);
    }
}

// ===== Saving =======================================================================================

QString CCwDsFzDoc::CheckHeaderBeforeSave()
{
    // The date and number typed in the notes must reach m_header first, since the checks here and
    // in SaveDocument read only the header.
    int toHeader = 0;
    ForEachNote(&toHeader);
    // The closed month is read again: another machine may have closed it since the window opened.
    COperatingEnvironment& env = GetAppEnvironment();
    if (!env.LoadSystemTable(m_pDb)) {
        const QString why = m_pDb ? m_pDb->LastError() : QString();
        return why.isEmpty() ? QStringLiteral("无法读取系统参数表！") : why;
    }
    return CheckRowDate(env.m_nMM, m_header);
}

// Refuses unread bills, takes the write lock, then checks header, number and rows before anything
// is written. Rows present mean insert or replace; no rows on a stored bill mean delete; no rows
// on a new bill write nothing and still succeed. After a write the baseline and open mode are
// moved on, so that the next save addresses the bill now stored.
bool CCwDsFzDoc::SaveDocument()
{
    m_nFailedRow = -1;
    m_nFailedColumn = -1;
    if (!m_strUnreadLines.isEmpty()) {
        KxError(QStringLiteral("账单分录读不出来，不能保存：") + m_strUnreadLines);
        return false;
    }
    CLedgerBookContext a(m_pDb, 2);
    // The lock comes before the checks, so the closed month and the rows are tested under the same
    // lock that covers the write.
    if (!m_pDb->LockExclusiveWrite(a.GetLineTable(false), QStringLiteral("保存账单")))
        return false;
    FzSaveUnlock unlock{m_pDb};
    const auto refuse = [](const QString& message) {
        if (!message.isEmpty())
            KxError(message);
        return false;
    };

    const QString headerFault = CheckHeaderBeforeSave();
    if (!headerFault.isEmpty())
        return refuse(headerFault + QStringLiteral("\n\n不能存盘！"));
    const QString sequence = m_header.GetSequenceText();
    bool numeric = false;
    const int number = sequence.toInt(&numeric);
    // "0007" passes as 7; an empty text, letters or "0" are refused.
    if (!numeric || number <= 0)
        return refuse(QStringLiteral("未录入有效单据号\n\n不能存盘！"));

    // A typed summary reaches its hidden cell on input; rows filled otherwise are taken too.
    const int summary = Column(COL_SUMMARY);
    // While the column is hidden this step is skipped, because the hidden cell then holds the only
    // copy of the summary.
    if (summary >= 0) {
        for (QStringList& cells : m_rows) {
            while (cells.size() < m_nShownColumns + FZ_CELLS)
                cells.append(QString());
            cells[m_nShownColumns + FZ_CELL_SUMMARY] = cells.value(summary);
        }
    }
    int row = 0;
    int column = 0;
    QString message;
    // `a` gets its content here: the detail lines and the account line used below are read from
    // it. On refusal, row and column tell the view where to point.
    if (!CheckAccounts(0, a, &row, &column, &message)) {
        m_nFailedRow = row;
        m_nFailedColumn = column;
        return refuse(message);
    }
    OpenParameters()[OP_LAST_DATE] = m_header.T;

    const bool isNew = m_nOpenMode == 0;
    const QString unit = GetUnitCode();
    m_header.bz = 2;
    QString logText;
    const bool write = !a.m_lines.isEmpty();
    if (write) {
        CLedgerBookContext b(m_pDb, 2);
        b.m_header = m_header;
        QList<CVoucherLine> details = a.m_lines;
        for (CVoucherLine& line : details)
            line.OPNO.clear();
        // One summary line of the account for each side its detail lines take.
        QList<CVoucherLine> mains;
        // Three debit lines and one credit line give two main lines, debit first; a bill with one
        // side only gives one. The break stops at the first match, so a side is never added twice.
        for (int side : {1, -1}) {
            for (const CVoucherLine& line : std::as_const(details)) {
                if (line.F == side) {
                    CVoucherLine main = a.m_line;
                    main.F = side;
                    mains.append(main);
                    break;
                }
            }
        }
        // The baseline's period and number name the stored bill to replace, which may differ from
        // the header's if the user renumbered it.
        if (!b.SaveVoucherWithLines(isNew, m_baseline.TT, m_baseline.CER, mains, details, {}, &message))
            return refuse(message.isEmpty() ? QStringLiteral("凭证目录操作失败！") : message);
        if (isNew)
            logText = FormatString("新增凭证：%s_%s", m_header.TT, m_header.CER);
        else if (m_baseline.TT == m_header.TT && m_baseline.CER == m_header.CER)
            logText = FormatString("修改凭证：%s_%s", m_header.TT, m_header.CER);
        else
            logText = FormatString("修改凭证：%s_%s --> %s_%s", m_baseline.TT, m_baseline.CER, m_header.TT,
                                   m_header.CER);
        QStringList& params = OpenParameters();
        // Builds the same period_number_unit form that FzKeyField takes apart. The lines after it
        // set the directory's period to this bill's and clear filters 5 to 7, which might
        // otherwise hide it.
        params.append(m_header.TT + QLatin1Char('_') + m_header.CER + QLatin1Char('_') + unit);
        params[OP_PERIOD] = m_header.TT;
        params[OP_FLAG4] = QStringLiteral("0");
        for (int i = OP_CLASS_FILTER; i <= OP_REVIEWER_FILTER; ++i)
            params[i].clear();
        // From here the bill counts as stored, so saving again modifies it and does not insert a
        // second one.
        m_baseline = m_header;
        m_nOpenMode = 1;
    } else if (!isNew) {
        // Nothing left: the stored bill the window showed goes while nobody reviewed it.
        if (!a.DeleteVoucher(&unit, m_baseline.TT, m_baseline.CER, true, &message))
            return refuse(message.isEmpty() ? FormatString("单据：%s_%s\n已复核或不是您制作的，不能修改！",
                                                           m_baseline.TT, m_baseline.CER)
                                             : message);
        logText = FormatString("删除凭证：%s_%s", m_baseline.TT, m_baseline.CER);
        // The window goes on as a new bill, so rows typed after the deletion are inserted.
        m_nOpenMode = 0;
    }
    // Logged only after the write or deletion has succeeded; the refusals above return earlier.
    if (!logText.isEmpty())
        CKxLogTask(kFzModule, kFzLogFunction, logText);
    RefreshReadOnly();
    return true;
}

// ===== The account picker ===========================================================================

CCwDsFzPrjDlg::CCwDsFzPrjDlg(CKxDatabase* db, const QString& code, QWidget* parent)
    : CCwPrjDlg(db, 1, 2, 0, -1, code, nullptr, 760, true, parent)
{
}

// Returning false before the base class is reached rejects the choice, and the focus goes back to
// the list for another pick.
bool CCwDsFzPrjDlg::CheckAndSave()
{
    const CCwPrj* chart = Chart();
    if (!chart || chart->GetAuxGroupCount() <= 0) {
        KxError(QStringLiteral("账单科目应该带辅助核算！"));
        if (CCwPrjList* list = ChartList())
            list->setFocus();
        return false;
    }
    return CCwPrjDlg::CheckAndSave();
}

// The voucher document: choosing, opening, showing and browsing vouchers, the default form, the
// command captions and the cell tips. Saving is in CwpzDocSave.cpp, the detail lines in
// CwpzDocDetails.cpp.

#include "CwpzDoc.h"

#include "AccountingPeriods.h"

#include "KxClock.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxTransaction.h"
#include "KxRights.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxUnitChoiceDlg.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "VoucherDirDlg.h"

#include <QDate>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>

#include <algorithm>

#include <cmath>

namespace {

constexpr int kPzModule = 1;

bool PzRunDirectory(int kind, QStringList& params, int iconId, bool hideNew, QString* keys, bool* newChosen)
{
    return RunVoucherDirectory(kind, params, iconId, hideNew, nullptr, keys, newChosen);
}

// A function-local static is built at its first use, so the runner is set whoever asks first.
// SetDirectoryRunner replaces it through the returned reference.
CCwpzDoc::DirectoryRunner& PzDirectoryRunner()
{
    static CCwpzDoc::DirectoryRunner runner = PzRunDirectory;
    return runner;
}

// The unit choice of a new voucher, among the units the operator may use: only when the data
// file keeps units. The choice becomes the current unit.
bool PzChooseUnitByDialog(CVrkDoc*)
{
    return ShowTableDialog(nullptr, 2, QString(), QString::fromUtf8("全部"));
}

CCwpzDoc::UnitChooser& PzUnitChooser()
{
    static CCwpzDoc::UnitChooser chooser = PzChooseUnitByDialog;
    return chooser;
}

// Field `n` of a key "yyyymm_CER_unit".
QString PzKeyField(const QString& key, int n)
{
    // For "202403_5_01", field 0 is "202403", field 1 is "5" and field 2 is "01". A field the key
    // does not have comes back as an empty string.
    return key.split(QLatin1Char('_')).value(n);
}

QStringList PzSplitKeys(const QString& text)
{
    // Empty parts are dropped, so "a;;b;" gives two keys and an empty text gives none. The count
    // therefore tells whether several vouchers were chosen.
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The operator's name, or the code when no operator has it.
QString PzOperatorName(const QString& code)
{
    if (code.isEmpty())
        return QString();
    const QString name = GetOperatorName(code);
    return name.isEmpty() ? code : name;
}

// The date of a new voucher: inside `period` (the month chosen in the directory) when one is
// chosen; the last date used when it lies there, else today moved to the nearer end of it.
QString PzNewVoucherDate(CKxDatabase* db, const QString& period, const QString& last)
{
    // Without a six-character period there is no month to keep to, and the last date is handed
    // back as it is, even when empty.
    if (period.size() != 6)
        return last;
    CAccountingPeriods periods(db, 1);
    const QString first = periods.GetMonthDateByCode(period, 0);
    const QString end = periods.GetMonthDateByCode(period, 1);
    if (first.size() != 8 || end.size() != 8)
        return last;
    // Dates written yyyymmdd sort as text in the order of the calendar, so plain string comparison
    // is enough; the size checks keep shorter texts out of it.
    if (last.size() == 8 && last >= first && last <= end)
        return last;
    // With a period from 20240201 to 20240229 and today 20240315 the result is 20240229; with
    // today 20240110 it is 20240201.
    return std::clamp(KxClock::Today().toString(QStringLiteral("yyyyMMdd")), first, end);
}

// How many voucher categories each connection last read while opening, under which form stamp.
// Qt never gives two connections the same name in one run, so a count cannot reach another book.
struct OpeningCategories
{
    qint64 stamp = 0;
    qint64 schema = 0;
    int count = 0;
};
// Guards g_keptCategories, which all voucher documents share and which is keyed by connection
// name.
QMutex g_keptCategoriesLock;
QHash<QString, OpeningCategories> g_keptCategories;

} // namespace

// One list for the whole run, handed out by reference: what one voucher document stores in it, the
// next InitDocument picks up. Its slots are addressed by the OP_ indexes.
QStringList& VoucherOpenParams()
{
    static QStringList params;
    return params;
}

CCwpzDoc::DirectoryRunner CCwpzDoc::SetDirectoryRunner(DirectoryRunner runner)
{
    DirectoryRunner before = PzDirectoryRunner();
    // An empty runner puts the dialog back. The one in use before is returned so that the caller
    // can restore it later.
    PzDirectoryRunner() = runner ? std::move(runner) : DirectoryRunner(PzRunDirectory);
    return before;
}

CCwpzDoc::UnitChooser CCwpzDoc::SetUnitChooser(UnitChooser chooser)
{
    UnitChooser before = PzUnitChooser();
    // Works as SetDirectoryRunner does: an empty chooser means the default dialog again.
    PzUnitChooser() = chooser ? std::move(chooser) : UnitChooser(PzChooseUnitByDialog);
    return before;
}

CCwpzDoc::CCwpzDoc()
{
    m_nBook = 1;
    m_account = CCwPrj(1);
}

CCwpzDoc::~CCwpzDoc() = default;

QString CCwpzDoc::DocumentWord() const
{
    // Module 0 counts as the voucher module too; any other module speaks of a general document in
    // the tips.
    return m_nModule == 0 || m_nModule == kPzModule ? QStringLiteral("凭证") : QStringLiteral("单据");
}

// ===== Set-up =======================================================================================

void CCwpzDoc::InitDocument()
{
    CCwDoc::InitDocument();
    SetTitle(QStringLiteral("记账凭证"));
    m_nBook = 1;
    SetColumnBits(0);
    m_nKeyIndex = 0;
    m_strKeys.clear();
    m_nExtraCells = 6;
    QStringList& params = VoucherOpenParams();
    // A list shorter than 20 has not been set up yet and is replaced as a whole, not topped up. A
    // full one is left alone, so the choices of an earlier voucher carry over to this one.
    if (params.size() < 20) {
        params = QStringList();
        for (int i = 0; i < 20; ++i)
            params.append(QString());
        const QDate today = KxClock::Today();
        params[OP_PERIOD] = today.toString(QStringLiteral("yyyyMM"));
        params[OP_NUMBER] = QStringLiteral("0001");
        params[OP_DATE] = QString::number(GetAppEnvironment().m_nPY) + today.toString(QStringLiteral("MMdd"));
        params[OP_FLAG3] = QStringLiteral("-1");
        for (int i = 0; i < 3; ++i)
            params[OP_PANE + i] = QStringLiteral("1");
        params[OP_CASHIER] = KxContext().GetOperatorCode();
    }
    // Anything but "10000" means on: both the "1" of a first set-up and the "20000" written by
    // SaveOpenMode give 1.
    for (int i = 0; i < 3; ++i)
        m_paneOptions[i] = params.at(OP_PANE + i) != QStringLiteral("10000") ? 1 : 0;
    m_bLookupInUnit = TextToInt(params.at(OP_LOOKUP)) != 0 ? 1 : 0;
    m_account = CCwPrj(m_nBook);
    m_nLeafCheck = 0;
    m_nAccountBits = 0;
    m_nDirection = 0;
    for (int& used : m_bAuxUsed)
        used = 0;
    m_auxGroups.clear();
    m_bAuxGroupsRead = false;
    // Points into the document's own header. Later loads assign to m_header and do not replace the
    // object, so the pointer stays valid and follows the voucher shown.
    m_pReviewer = &m_header.OPN;
}

const QList<CCwPrj>& CCwpzDoc::AuxGroups()
{
    // The flag, not an empty list, tells whether the groups were read, so a book without any is
    // not queried again at each call. InitDocument resets it.
    if (!m_bAuxGroupsRead) {
        CCwPrj::GetAuxGroups(m_pDb, m_auxGroups);
        m_bAuxGroupsRead = true;
    }
    return m_auxGroups;
}

bool CCwpzDoc::IsReadOnly()
{
    // Editing needs right "12", no reviewer in the header, and the current operator as the maker.
    // Lines that could not be read also lock the voucher, since what is on screen is then not what
    // is stored.
    return !HasModuleRight(kPzModule, QStringLiteral("12")) || !m_header.OPN.isEmpty()
           || m_header.OPP != KxContext().GetOperatorCode() || !m_strUnreadLines.isEmpty();
}

bool CCwpzDoc::HasVoucherCategories() const
{
    // A failed read gives a negative count and so reads as no categories here.
    // CategoryNotesOutdated tells the two apart.
    return CountVoucherCategories() > 0;
}

int CCwpzDoc::CountVoucherCategories() const
{
    // Answers from the count kept for this connection while the form stamp still vouches for it,
    // else reads the table and keeps the new count. The lock is held for the map alone and not
    // during the read, so two callers may both read; the later insert then stands.
    const CFormVersion* stamp = OpeningStamp();
    const QString table = QStringLiteral("CERCLS");
    if (stamp && m_pDb) {
        QMutexLocker lock(&g_keptCategoriesLock);
        const auto it = g_keptCategories.constFind(stamp->connection);
        if (it != g_keptCategories.constEnd() && KeptUnderFormStamp(m_pDb, *stamp, table, it->stamp, it->schema))
            return it->count;
    }
    QList<CVoucherCategory> categories;
    const int count = CVoucherCategory::LoadVoucherCategories(m_pDb, &categories);
    // A negative count is a failed read and is not kept, so the next call tries the table again.
    if (stamp && count >= 0 && MayKeepUnderFormStamp(m_pDb, *stamp, table)) {
        QMutexLocker lock(&g_keptCategoriesLock);
        // From 64 entries on, those whose connection Qt no longer knows are dropped. Entries of
        // open connections stay, so the map can still grow past 64. The loop takes its next
        // iterator from erase, since the erased one is no longer valid.
        if (g_keptCategories.size() >= 64) {
            for (auto it = g_keptCategories.begin(); it != g_keptCategories.end();)
                it = QSqlDatabase::contains(it.key()) ? std::next(it) : g_keptCategories.erase(it);
        }
        g_keptCategories.insert(stamp->connection, OpeningCategories{stamp->stamp, stamp->schema, count});
    }
    return count;
}

bool CCwpzDoc::CategoryNotesOutdated() const
{
    // Reads the table afresh instead of asking CountVoucherCategories, so a kept count cannot hide
    // a change.
    QList<CVoucherCategory> categories;
    const int count = CVoucherCategory::LoadVoucherCategories(m_pDb, &categories);
    // After a failed read nothing is known about the categories, so the form's notes are left as
    // they are.
    if (count < 0)
        return false;
    int line = 0, position = 0, footer = 0;
    // The notes are out of date when categories exist but the form has no voucher-word note, or
    // the other way round. How many categories there are does not matter.
    return (count > 0) != FindNoteByName(QStringLiteral("凭证字"), line, position, footer);
}

void CCwpzDoc::SetColumnBits(int bits)
{
    // The column bits are the low 16 bits of the form number; the upper bits are kept. With nForm
    // 0x30005 and bits 0x12 the result is 0x30012.
    m_entry.nForm = (m_entry.nForm & ~0xFFFF) | (bits & 0xFFFF);
}

// ===== Choosing and opening =========================================================================

int CCwpzDoc::LoadHeaderOfKey(const QString& key, bool lines)
{
    m_openingLines = COpeningLines();
    // The stored form, the header, the lines and their accounts as of one save, the file locked
    // once; nothing in here asks the user anything.
    CKxSnapshotScope reads(lines ? m_pDb : nullptr);
    CVoucherBook book(m_pDb, 1);
    const QString unit = GetUnitCode();
    CVoucherHeader header;
    const int n = book.LoadVoucherHeader(&unit, key.left(6), PzKeyField(key, 1), &header);
    // The header goes into a local first, so when nothing is found the document keeps the one it
    // had. The result is positive only when a voucher was found.
    if (n > 0)
        m_header = header;
    if (n <= 0 || !lines)
        return n;
    // After the header, with the file locked: a stamp this connection read under the same
    // version of the file stands without a statement.
    ReadOpeningForm();
    CLedgerBookContext read(m_pDb, 1);
    bool ok = true;
    read.LoadVoucherLinesSplit(&unit, m_header.TT, m_header.CER, m_openingLines.details, &ok);
    // A failed read of the lines does not fail the opening. Its error text is kept with the rest,
    // and ShowVoucher later takes it over as m_strUnreadLines, which makes the voucher read-only.
    if (ok) {
        m_openingLines.lines = read.m_lines;
        m_openingLines.answers = LeafAnswersOf(read.m_lines, UnitOrCurrent(), OpeningStamp());
    } else {
        m_openingLines.details.clear();
        m_openingLines.failure = m_pDb->LastError();
    }
    // Period, CER and unit say whose lines these are. ShowVoucher compares all three before using
    // them, so lines read for one voucher are not shown under another.
    m_openingLines.TT = m_header.TT;
    m_openingLines.CER = m_header.CER;
    m_openingLines.unit = unit;
    m_openingLines.read = true;
    return n;
}

bool CCwpzDoc::OpenWithParameters(const QStringList& parameters)
{
    QStringList keys;
    // Each parameter may itself hold several keys parted by semicolons, so all are split and
    // joined again into one flat list.
    for (const QString& p : parameters)
        keys += PzSplitKeys(p);
    return OpenWithKeys(keys.join(QLatin1Char(';')), keys);
}

bool CCwpzDoc::OpenWithKeys(const QString& text, const QStringList& keys)
{
    m_nKeyIndex = 0;
    m_strKeys = text;
    m_bSeveralKeys = 0;
    // Exactly one key opens directly. With none or several the result is false, but m_strKeys
    // already holds the text.
    if (keys.size() != 1)
        return false;
    // The unit must be set before the header is loaded, because LoadHeaderOfKey searches in the
    // document's unit and not in the one named by the key.
    SetUnit(PzKeyField(keys.first(), 2));
    m_nOpenMode = 1;
    return LoadHeaderOfKey(keys.first(), true) > 0;
}

// Mode 1 asks the voucher directory, where the user may still choose a new voucher, which turns
// the mode to 0. Any other mode asks for the unit first. False means a cancelled choice, a voucher
// that was not found, or a missing right to make vouchers.
bool CCwpzDoc::ChooseVoucher(int mode)
{
    m_nKeyIndex = 0;
    m_strKeys.clear();
    // The choice is a dialog: what set-up read may change meanwhile.
    ForgetOpeningReads();
    if (mode == 1) {
        // The directory works on a copy, so cancelling it leaves the shared parameters as they
        // were.
        QStringList params = VoucherOpenParams();
        QString keys;
        bool newChosen = false;
        const DirectoryRunner& run = PzDirectoryRunner();
        if (!run || !run(kPzModule, params, m_entry.nIcon, false, &keys, &newChosen))
            return false;
        VoucherOpenParams() = params;
        m_strKeys = keys;
        mode = newChosen ? 0 : 1;
    } else if (!PzUnitChooser()(this)) {
        return false;
    }
    m_bSeveralKeys = PzSplitKeys(m_strKeys).size() > 1 ? 1 : 0;
    m_nOpenMode = mode;
    if (mode == 1) {
        const QString first = PzSplitKeys(m_strKeys).value(0);
        SetUnit(PzKeyField(first, 2));
        return LoadHeaderOfKey(first, true) > 0;
    }
    // A new voucher belongs to the current unit. After the unit dialog that is the unit just
    // chosen; when "new" was picked in the directory no unit is asked for.
    SetUnit(GetCurrentUnitCode());
    if (HasModuleRight(kPzModule, QStringLiteral("12"))) {
        m_strKeys = QString::fromLatin1(kNewVoucherKey);
        return true;
    }
    KxError(QStringLiteral("您无记账凭证制作权！"));
    return false;
}

void CCwpzDoc::PrepareNew()
{
    if (m_nOpenMode == 1)
        LoadData();
    else
        NewVoucher();
}

void CCwpzDoc::LoadData()
{
    if (m_nOpenMode == 0) {
        NewVoucher();
        return;
    }
    m_baseline = m_header;
    CLeafCheckScope leafChecks(*this);
    ShowVoucher();
    // The rows just shown may call for other columns than the form has. The form is then loaded
    // again with the new bits and the voucher shown a second time, to lay its rows out in those
    // columns. Bits of 0 leave the form alone.
    const int bits = GetRowColumnBits();
    if (bits != 0 && bits != GetColumnBits()) {
        SetColumnBits(bits);
        LoadFormat();
        ShowVoucher();
    }
    RefreshReadOnly();
    ReportUnreadLines();
}

void CCwpzDoc::NewVoucher()
{
    m_openingLines = COpeningLines();
    // An error left from an earlier voucher would make IsReadOnly lock the new one.
    m_strUnreadLines.clear();
    AppendEmptyRow();
    const QStringList& params = VoucherOpenParams();
    CLedgerBookContext book(m_pDb, 1);
    const QString unit = GetUnitCode();
    QString exhausted;
    const QString date = PzNewVoucherDate(m_pDb, params.value(OP_PERIOD), params.value(OP_LAST_DATE));
    m_header = book.NewVoucherHeader(params.value(OP_LAST_CLASS), &unit, date, &exhausted);
    // The message appears only when no CER was given out. The voucher is set up all the same.
    if (m_header.CER.isEmpty() && !exhausted.isEmpty())
        KxError(exhausted);
    m_header.OPC = params.value(OP_CASHIER);
    // An empty baseline goes with a new voucher, whereas LoadData and BrowseVoucher put the loaded
    // header there.
    m_baseline = CVoucherHeader();
    int toNotes = 1;
    ForEachNote(&toNotes);
    m_strMaker = FormatString("%s(%s)", KxContext().GetOperatorName(), m_header.OPP);
    m_strReviewer.clear();
    SetDetailLines({CVoucherLine()});
    m_account = CCwPrj(m_nBook);
    m_nLeafCheck = 0;
    OnCurrentRowChanged(0, QStringLiteral("TEXT"));
    RefreshReadOnly();
}

bool CCwpzDoc::WithdrawSummaryOffers()
{
    // Clears a summary that repeats the one above in a row that holds nothing else. With row 0 "A"
    // and an amount, and rows 1 and 2 just "A", row 2 is cleared against row 1, then row 1 against
    // row 0. Going down, row 1 would be emptied first and row 2 would no longer match. Row 0 has
    // nothing above it and is left out.
    const int summary = FindValueColumn(1);
    if (summary < 0)
        return false;
    bool emptied = false;
    // From the bottom: an offer passed on down several empty lines goes line by line.
    for (int row = int(m_rows.size()) - 1; row > 0; --row) {
        const QString text = m_rows[row].value(summary);
        if (text.isEmpty() || text != m_rows[row - 1].value(summary))
            continue;
        // The cell is cleared on trial so that IsRowEmpty judges the rest of the row; if that
        // holds something, the text is put back below.
        m_rows[row][summary].clear();
        if (IsRowEmpty(row, false))
            emptied = true;
        else
            m_rows[row][summary] = text;
    }
    return emptied;
}

void CCwpzDoc::ShowVoucher()
{
    CKxBusyCursor busy;
    CLeafCheckScope leafChecks(*this);
    // The lines and their accounts as of one save, the file locked once; nothing in here asks
    // the user anything. Begun only when they are read here.
    CKxSnapshotScope reads(m_pDb, false);
    m_strMaker = PzOperatorName(m_header.OPP);
    m_strReviewer = PzOperatorName(m_header.OPN);
    int toNotes = 1;
    ForEachNote(&toNotes);
    CLedgerBookContext book(m_pDb, 1);
    const QString unit = GetUnitCode();
    QList<CVoucherLine> details;
    bool read = true;
    // The opening's first showing takes what was read with the header; any other reads afresh.
    if (m_openingLines.read && m_openingLines.TT == m_header.TT && m_openingLines.CER == m_header.CER
        && m_openingLines.unit == unit) {
        book.m_lines = std::move(m_openingLines.lines);
        details = std::move(m_openingLines.details);
        AdoptLeafAnswers(m_openingLines.answers);
        // The opening's read may have failed. Its error text stands in for the result, as no new
        // read is made here.
        read = m_openingLines.failure.isEmpty();
        m_strUnreadLines = m_openingLines.failure;
    } else {
        reads.Begin();
        book.LoadVoucherLinesSplit(&unit, m_header.TT, m_header.CER, details, &read);
        m_strUnreadLines = read ? QString() : m_pDb->LastError();
    }
    // The lines were moved out above and serve one showing. Emptying the record makes a second
    // ShowVoucher, after a change of columns, read them from the database again.
    m_openingLines = COpeningLines();
    if (read)
        FillRowsFromBook(book);
    // A voucher without lines, or one whose read failed, still needs a row, since row 0 is made
    // the current one below. The empty detail line further down serves the same end.
    if (m_rows.isEmpty())
        AppendEmptyRow();
    ClearDetailLines();
    m_account = CCwPrj(m_nBook);
    m_nLeafCheck = 0;
    if (details.isEmpty())
        details.append(CVoucherLine());
    SetDetailLines(details);
    OnCurrentRowChanged(0, QStringLiteral("TEXT"));
}

bool CCwpzDoc::BrowseVoucher(int direction)
{
    // Lines kept from the opening are dropped, so that ShowVoucher reads the lines itself, inside
    // the snapshot that also covers the step.
    m_openingLines = COpeningLines();
    // The step works on copies of header and index. If there is no neighbouring voucher or the
    // user declines, the voucher shown keeps both.
    CVoucherHeader header = m_header;
    int index = m_nKeyIndex;
    // The next header, its lines and their accounts as of one save; the step lets the file go
    // while it asks anything.
    CKxSnapshotScope reads(m_pDb, false);
    if (!StepToAdjacentVoucher(m_strKeys, index, header, direction, nullptr, &reads))
        return false;
    m_header = header;
    m_baseline = header;
    m_nKeyIndex = index;
    // The old rows go before the new voucher is read. Otherwise a failed read, which fills no
    // rows, would leave the previous voucher's lines under the new header.
    m_rows.clear();
    m_rowFlags.clear();
    CLeafCheckScope leafChecks(*this);
    ShowVoucher();
    // A failure to let go is logged, and the next write fails on it.
    (void)reads.End();
    const int bits = GetRowColumnBits();
    // Unlike in LoadData, bits of 0 count here too, so columns set for the voucher before are
    // given up when this one asks for none. The snapshot has ended by now, and a second showing
    // begins its own.
    if (bits != GetColumnBits()) {
        SetColumnBits(bits);
        LoadFormat();
        ShowVoucher();
    }
    RefreshReadOnly();
    ReportUnreadLines();
    return true;
}

void CCwpzDoc::FoldRepeatedTexts(int flag)
{
    CKxDoc::ApplyCompactFormat(flag != 0);
    CLedgerBookContext book(m_pDb, 1);
    // The folding is done by the book on copies of the lines and of the five lists of item names,
    // which FillRepeatedLineTexts can later fill out again.
    book.m_lines = m_details;
    QStringList names[5];
    for (int p = 0; p < 5; ++p)
        names[p] = m_itemNames[p];
    if (flag)
        book.BlankRepeatedLineTexts(names);
    else
        book.FillRepeatedLineTexts(names);
    // Taken back only when the number of lines is unchanged; otherwise the document keeps its
    // lines and names as they were.
    if (book.m_lines.size() == m_details.size()) {
        m_details = book.m_lines;
        for (int p = 0; p < 5; ++p)
            m_itemNames[p] = names[p];
    }
    for (IKxDocView* view : GetViews()) {
        if (!view->IsFormView())
            view->UpdateScrollSizes(true);
    }
}

bool CCwpzDoc::RowHasAmounts(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    // A column the form does not show is skipped, so an amount in it is not seen. The sign does
    // not matter and the small limit absorbs rounding: -5.00 counts as an amount, 0.000001 does
    // not.
    for (int id : {int(COL_QUANTITY), int(COL_FOREIGN), int(COL_PRICE), int(COL_RATE), int(COL_DEBIT), int(COL_CREDIT)}) {
        const int c = FindValueColumn(id);
        if (c >= 0 && std::fabs(TextToDouble(m_rows.at(row).value(c))) > 0.00001)
            return true;
    }
    return false;
}

// ===== Form, notes and print variables ==============================================================

void CCwpzDoc::SaveOpenMode()
{
    // Reset before the base class saves, so the columns one voucher happened to need are not
    // carried into the saved open mode. InitDocument starts from 0 as well.
    SetColumnBits(0);
    QStringList& params = VoucherOpenParams();
    while (params.size() < 20)
        params.append(QString());
    // Written as 20000 or 10000, not as 1 or 0; InitDocument takes 10000 alone as off.
    for (int i = 0; i < 3; ++i)
        params[OP_PANE + i] = QString::number(m_paneOptions[i] ? 20000 : 10000);
    params[OP_LOOKUP] = QString::number(m_bLookupInUnit);
    params[OP_CASHIER] = m_header.OPC;
    CCwDoc::SaveOpenMode();
}

void CCwpzDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("记账凭证");
    definition.nOpen = 0;
    definition.nTopNum = 1;
}

namespace {

QList<CFormHeadNote> DefaultVoucherNotes(bool categories)
{
    CFormDefinition definition;
    const auto add = [&](int tail, int colPecent, int use, int system, const char16_t* note, const QString& words) {
        definition.AddHeadNote(tail, 0, colPecent, use, system, QString::fromUtf16(note), words);
    };
    const QString input = QStringLiteral("用户录入");
    add(0, 437, 1, 1, u"制证年", input);
    add(0, 42, 1, 0, u"制证年后缀", QStringLiteral("年"));
    add(0, 245, 1, 1, u"制证月", input);
    add(0, 48, 1, 0, u"制证月后缀", QStringLiteral("月"));
    add(0, 252, 1, 1, u"制证日", input);
    add(0, 54, 1, 0, u"制证日后缀", QStringLiteral("日"));
    // CategoryNotesOutdated looks for this note by its name to tell which of the two sets a form
    // was made with, so the name must stay the same in both places.
    if (categories)
        add(0, 658, 1, 1, u"凭证字", input);
    // With categories the text before the number reads "字第", continuing the voucher word; without
    // them it is just "第".
    add(0, 63, 1, 0, u"凭证号前导", FormatString("%s第", categories ? QStringLiteral("字") : QString()));
    add(0, categories ? 467 : 466, 1, 1, u"凭证号", input);
    add(0, categories ? 72 : 71, 1, 0, u"凭证号后缀", QStringLiteral("号"));
    add(0, 85, 1, 0, u"附件数前导", QStringLiteral("附件："));
    add(0, 491, 1, 1, u"附件数", input);
    add(0, 97, 1, 0, u"附件数后缀", QStringLiteral("张"));
    add(0, 0, 0, 0, u"主体名", QString());
    add(1, 0, 1, 0, u"主管名", QStringLiteral("会计主管：#co_manager"));
    add(1, 20, 1, 0, u"记账员", QStringLiteral("记账：#cur_opr_jz"));
    add(1, 40, 1, 0, u"出纳员前导", QStringLiteral("出纳："));
    add(1, 345, 1, 1, u"出纳员", input);
    add(1, 60, 1, 0, u"复核员", QStringLiteral("复核：#cur_opr_fh"));
    add(1, 80, 1, 0, u"制证员", QStringLiteral("制证：#cur_opr_zz"));
    return definition.aNotes;
}

} // namespace

void CCwpzDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    // The two sets, with and without the voucher word, are made once and shared.
    static const QList<CFormHeadNote> withWord = DefaultVoucherNotes(true);
    static const QList<CFormHeadNote> withoutWord = DefaultVoucherNotes(false);
    definition.aNotes = HasVoucherCategories() ? withWord : withoutWord;
}

void CCwpzDoc::OnNote(int position, QString& text, void* argument)
{
    // The argument must point to an int, as the cast is unchecked. ShowVoucher and NewVoucher pass
    // 1 this way through ForEachNote to bring the header into the notes; a null argument means the
    // same.
    const int direction = argument ? *static_cast<int*>(argument) : 1;
    BindHeaderNote(position, text, m_header, direction);
}

void CCwpzDoc::SetPrintVariables()
{
    // Fills placeholders used by the default foot notes. The names are set by ShowVoucher and
    // NewVoucher, so one of these has to run first.
    SetPrintVariable(QStringLiteral("#cur_opr_jz"), m_strReviewer, QStringLiteral("记账员"));
    SetPrintVariable(QStringLiteral("#cur_opr_fh"), m_strReviewer, QStringLiteral("复核员"));
    SetPrintVariable(QStringLiteral("#cur_opr_zz"), m_strMaker, QStringLiteral("制证员"));
}

void CCwpzDoc::GetCommandText(int command, bool& remove, QString& text)
{
    // The base class answers first. Commands not listed below keep its answer, and those that
    // merely set remove keep its caption.
    CCwDoc::GetCommandText(command, remove, text);
    const auto set = [&](const char16_t* caption, bool removed) {
        text = QString::fromUtf16(caption);
        remove = removed;
    };
    switch (command) {
    case 43001: text.clear(); break;
    case 43007: case 43026: case 43027: remove = true; break;
    case ID_PZ_PREVIOUS: set(u"上一张", false); break;
    case ID_PZ_NEXT: set(u"", false); break;
    case ID_PZ_TEMPLATE: set(u"模板", false); break;
    case ID_PZ_MAX_NUMBER: set(u"最大号", false); break;
    case ID_PZ_FREE_NUMBER: set(u"连续号", false); break;
    case ID_CW_FIND_ACCOUNT: set(u"科目", false); break;
    case ID_CW_DETAIL_BOOK: set(u"查账", false); break;
    case ID_PZ_CASH_FLOW: set(u"流量表", false); break;
    case 57600: text = QStringLiteral("新增凭证"); break;
    case 57601: case 57607: case 57609: case 57670: text.clear(); break;
    case 57634: case 57635: case 57637: case 57643: case 57644: remove = true; break;
    default: break;
    }
}

// ===== Cell tips ====================================================================================

QString CCwpzDoc::GetCellTip(QString& text, void* view, int row, int column, const QString& area)
{
    Q_UNUSED(view);
    text.clear();
    const bool readOnly = m_bReadOnly != 0;
    const QString word = DocumentWord();
    if (area == QStringLiteral("HEAD") || area == QStringLiteral("TAIL")) {
        if (readOnly)
            return text;
        const QList<QList<int>>& positions = area == QStringLiteral("HEAD") ? m_headNotePositions : m_footNotePositions;
        // The lists map a cell of the head or foot to an index into the form's notes. A row or
        // column outside them gives -1, and so no tip.
        const int note = positions.value(row).value(column, -1);
        if (note < 0 || note >= m_def.aNotes.size())
            return text;
        const QString name = m_def.aNotes.at(note).sNote;
        if (name == QStringLiteral("凭证号")) {
            text = FormatString("\n可通过配置核算参数，改变%s号编排方式。", word);
            if (m_nModule != 2 && !HasVoucherCategories())
                text += QStringLiteral("\n可设置凭证分类，在证号前面加“字”。");
        } else if (name == QStringLiteral("凭证字")) {
            text = QStringLiteral("\n按F2键或双击鼠标，可弹出凭证分类字框选择之。");
        } else if (name == QStringLiteral("出纳员")) {
            text = QStringLiteral("\n按F2键或双击鼠标，可弹出操作员列表框选择之。");
        }
        return text;
    }
    if (area != QStringLiteral("TEXT") || row < 0 || row >= m_rows.size())
        return text;
    int id = -1;
    // Finds which value the column on screen stands for. Items with a type of 100 or more count as
    // shown, and the last two digits are the value's id: with types 101, 2 and 103, column 1 is
    // the item 103 and the id is 3.
    int shown = -1;
    for (const CFormItem& item : m_def.aColumns) {
        if (item.nType >= 100 && ++shown == column) {
            id = item.nType % 100;
            break;
        }
    }
    const QStringList& cells = m_rows.at(row);
    if (id == COL_SUMMARY) {
        if (!readOnly)
            text = QStringLiteral("若摘要为空，按F2键或双击鼠标，可就近拷贝其它行的摘要。");
        return text;
    }
    if (id >= 2 && id <= 9) {
        const int codeColumn = FindValueColumn(COL_CODE);
        const QString code = codeColumn >= 0 ? cells.value(codeColumn).trimmed() : QString();
        // Loaded for its properties, which choose the warnings further down; the description
        // itself comes from DescribeAccount.
        CCwPrj account(m_nBook);
        const QString unit = GetUnitCode();
        if (!code.isEmpty())
            account.LoadByKey(m_pDb, m_nBook, code, nullptr, CKxTab::MATCH_KEY, &unit, 0);
        text = code.isEmpty() ? QString() : CCwPrj(m_nBook).DescribeAccount(m_pDb, m_nBook, unit, code);
        // The other columns of this group show just the account's description. Hints on entering a
        // code follow for the code column of a voucher that can be edited.
        if (readOnly || id != COL_CODE)
            return text;
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        if (code.isEmpty()) {
            text += QStringLiteral("请在此处录入科目代码") + QStringLiteral("\n按F2、Enter键或双击鼠标，可调出科目目录框选择科目。")
                    + QStringLiteral("\n若要新增和修改科目，调出科目目录框后即可操作。");
        } else if ((account.GetProperty(CCwPrj::P_INTERFACE) != 0 || account.GetAuxGroupCount() > 0)
                   && RowHasAmounts(row)) {
            // An account can be both generated by another module and split by auxiliary groups;
            // the module's warning then takes precedence.
            text += account.GetProperty(CCwPrj::P_INTERFACE) != 0
                        ? QStringLiteral("注意：此科目由其它模块生成，不能修改此科目及其金额。")
                        : QStringLiteral("注意：此科目带辅助核算，并且已有附表行，不能修改此科目及其金额。");
        } else if (account.GetAuxGroupCount() > 0) {
            text += QStringLiteral("注意：此科目带辅助核算。请在上框中将编辑框置于借或贷方金额栏")
                    + QStringLiteral("\n处，用于确定分录的方向，然后在下框中录入辅助核算行。");
        }
        return text;
    }
    if (readOnly)
        return text;
    // The kind sits in a hidden cell behind the shown columns, so its index moves with their
    // number. With 8 shown columns it is cell 8 + CELL_KIND. A row too short for it gives an empty
    // kind and falls through to the amount tips.
    const QString kind = cells.value(m_nShownColumns + CELL_KIND);
    if (kind == QStringLiteral("1")) {
        text = QStringLiteral("此行科目由其它模块生成，不能") + QStringLiteral("\n修改此行科目及其金额。");
    } else if (kind == QStringLiteral("2")) {
        text = QStringLiteral("此行科目带辅助核算，只能在此指定分录方向，")
               + QStringLiteral("\n不能在此录入金额，金额会自动根据附表生成。");
    } else if (id == COL_DEBIT || id == COL_CREDIT) {
        // The offer to balance the voucher is made for an empty or zero amount; the calculator
        // keys are listed either way.
        if (std::fabs(TextToDouble(cells.value(column))) < 0.00001)
            text = QStringLiteral("按F2键或双击鼠标，会自动产生金额使该凭证平衡。\n");
        text += QStringLiteral("F12：调计算器计算，可返回计算结果。") + QStringLiteral("\nCtrl+F12：调计息器计算，可返回计算结果。")
                + QStringLiteral("\nShift+F12：调计税器计算，可返回计算结果。");
    }
    return text;
}

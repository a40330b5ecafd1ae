/*
 * Builds a read-only, two-sided reconciliation grid for one account: remembered dates, account and
 * balance are loaded, a dialog may change them, the ledger engine computes the lines, and these
 * are copied into rows. Opening moves the current unit: ResetDocument keeps the caller's unit in a
 * guard, CanOpen adopts the unit the dialog left and then releases the guard, and LoadData
 * switches to the adopted unit for the engine call. The same column ids tie together the default
 * columns, row filling, column kinds and heading blocks, so they have to change together.
 */
#include "CwYeTjDoc.h"

#include "AccountPeriodDlg.h"
#include "BusyWindow.h"
#include "CurrentUnitGuard.h"
#include "ForthView.h"
#include "GridChildFrm.h"
#include "KxDate.h"
#include "KxDocTemplate.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTemplateMakers.h"
#include "KxText.h"
#include "KxUnitServices.h"
#include "LedgerDocParts.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "VoucherBook.h"

namespace {

// The column ids of the two sides: date, summary, amount.
const QList<int> kBankRecOwnColumns = {2, 3, 20};
// Both lists keep the same order and length, because MakeDefaultHeadingBlocks pairs ids[k] with
// words[k] for k from 0 to 2.
const QList<int> kBankRecOtherColumns = {4, 5, 21};

// Amounts without thousands separators and without trailing zeros: 1234567.5, 100, 0.
QString BankRecAmountText(double amount)
{
    return RemoveChars(FormatNumber(amount, 0, 0, 2), QStringLiteral(","));
}

} // namespace

// The 2 is only a starting value; LoadOpenParams replaces the record with one built for Book().
CCwYeTjDoc::CCwYeTjDoc() : m_account(2) {}

// Defined here because the unique_ptr member needs the complete guard type, which the header only
// declares.
CCwYeTjDoc::~CCwYeTjDoc() = default;

void CCwYeTjDoc::ResetDocument()
{
    // The base makes the unit of the remembered open mode the current one, for the dialog to
    // start on; the caller's unit comes back once the dialog has been answered.
    m_pCallerUnit = std::make_unique<CCurrentUnitGuard>(GetCurrentUnitCode());
    CKxDoc::ResetDocument();
}

void CCwYeTjDoc::LoadOpenParams()
{
    // For accounting year 2024 the defaults are "20240101" and "20241231".
    const QStringList texts = LoadLedgerOpenTexts(m_pTemplate, kOpenTexts, [](QStringList& t) {
        const int year = GetAppEnvironment().m_nPY;
        t[0] = QString::asprintf("%d0101", year);
        t[1] = QString::asprintf("%d1231", year);
        t[2] = QStringLiteral("1001");
        t[3] = QString();
    });
    m_strDates[0] = texts[0];
    m_strDates[1] = texts[1];
    // A fresh record drops the code and name of an earlier opening. Only the code is set here; the
    // dialog's account replaces the whole record later.
    m_account = CCwPrj(Book());
    m_account.CodeValue() = texts[2];
    m_dBalance = TextToDouble(texts[3]);
}

bool CCwYeTjDoc::CanOpen(int)
{
    // A guard taken by ResetDocument must not be replaced: by now the remembered unit is current,
    // and a new guard would record that one as the caller's. One is made here only when none is
    // held.
    if (!m_pCallerUnit)
        m_pCallerUnit = std::make_unique<CCurrentUnitGuard>(GetCurrentUnitCode());
    QString reason;
    bool opened = RequireRight(Book(), QStringLiteral("17"), &reason);
    if (!opened)
        KxError(reason);
    else
        opened = RunOpenDialog();
    // The unit the dialog left current is the statement's; the application gets its own back.
    if (opened)
        SetUnit(GetCurrentUnitCode());
    // Has to follow SetUnit, which still needs the dialog's unit as the current one. It also runs
    // after a refused right or a cancelled dialog, so those paths restore the unit too.
    m_pCallerUnit.reset();
    return opened;
}

// The members are assigned only after OK, so the values a cancelled dialog holds are not copied
// back.
bool CCwYeTjDoc::RunOpenDialog()
{
    CAccountPeriodDlg dlg(775, m_pDb, m_strDates, m_account.CodeValue(), m_dBalance);
    dlg.m_nBook = Book();
    if (dlg.DoModal() != IDOK)
        return false;
    m_account = dlg.m_account;
    m_strDates[0] = dlg.m_strDates[0];
    m_strDates[1] = dlg.m_strDates[1];
    m_dBalance = dlg.m_dBalance;
    return true;
}

void CCwYeTjDoc::LoadData()
{
    CBusyWindow busy;
    m_rows.clear();
    m_rowFlags.clear();
    QList<CReconciliationStatementLine> lines;
    {
        // The engine runs under the statement's own unit, whatever unit the application has moved
        // to since opening. The block ends the switch before the rows are filled.
        CCurrentUnitGuard unit(GetUnitCode());
        CLedgerBookContext context(m_pDb, Book());
        context.BuildBankReconciliation(m_strDates, m_account.CodeValue(), m_dBalance, lines);
    }
    const int ownDate = FindValueColumn(2);
    const int ownText = FindValueColumn(3);
    const int ownAmount = FindValueColumn(20);
    const int otherDate = FindValueColumn(4);
    const int otherText = FindValueColumn(5);
    const int otherAmount = FindValueColumn(21);
    for (const CReconciliationStatementLine& line : lines) {
        QStringList row;
        QString flags;
        MakeEmptyRow(row, flags);
        // A column the operator removed from the format is left out.
        if (ownDate >= 0)
            row[ownDate] = line.ownDate;
        if (ownText >= 0)
            row[ownText] = line.ownText;
        if (otherDate >= 0)
            row[otherDate] = line.otherDate;
        if (otherText >= 0)
            row[otherText] = line.otherText;
        if (ownAmount >= 0)
            row[ownAmount] = BankRecAmountText(line.ownAmount);
        if (otherAmount >= 0)
            row[otherAmount] = BankRecAmountText(line.otherAmount);
        m_rows.append(row);
        m_rowFlags.append(flags);
    }
}

void CCwYeTjDoc::SetModulePrintVariables()
{
    SetPrintVariable(QStringLiteral("#book_prg_code"), m_account.CodeValue(), QStringLiteral("科目代码"));
    SetPrintVariable(QStringLiteral("#book_prg_name"), m_account.NameValue(), QStringLiteral("科目名称"));
    SetPrintVariable(QStringLiteral("#book_time"), FormatDateRangeText(m_strDates[0], m_strDates[1]),
                     QStringLiteral("时间"));
}

void CCwYeTjDoc::SaveOpenMode()
{
    if (m_pTemplate) {
        // The order must match the indexes read in LoadOpenParams. "%lf" writes six decimals, so
        // 1234.5 is kept as "1234.500000".
        m_pTemplate->m_openModes = {m_strDates[0], m_strDates[1], m_account.CodeValue(),
                                    QString::asprintf("%lf", m_dBalance)};
    }
    CKxDoc::SaveOpenMode();
}

void CCwYeTjDoc::MakeDefaultDefinition(CFormDefinition& definition)
{
    definition.sName = QStringLiteral("余额调节表");
    definition.nOpen = 0;
    definition.nTopNum = 2;
}

void CCwYeTjDoc::MakeDefaultColumns(CFormDefinition& definition)
{
    definition.aColumns.clear();
    // The three columns of a side stand next to each other so that one title block can span them.
    definition.AddColumn(2, 808, 0, 0, QStringLiteral("本账日期/CLASSNOSTRING/LEFT"));
    definition.AddColumn(3, 3030, 0, 0, QStringLiteral("本账摘要/MDBSTRING/LEFT"));
    definition.AddColumn(20, 1212, 2, 2, QStringLiteral("本账金额/NUMBER/RIGHT"));
    definition.AddColumn(4, 808, 0, 0, QStringLiteral("对方日期/CLASSNOSTRING/LEFT"));
    definition.AddColumn(5, 3030, 0, 0, QStringLiteral("对方摘要/MDBSTRING/LEFT"));
    definition.AddColumn(21, 1212, 2, 2, QStringLiteral("对方金额/NUMBER/RIGHT"));
    CKxDoc::MakeDefaultColumns(definition);
}

// Only the last two digits of the type count, so 20 and 120 are both kind 1. A position outside
// the definition gives 2.
int CCwYeTjDoc::GetColumnKind(const CFormDefinition& definition, int position)
{
    if (position < 0 || position >= definition.aColumns.size())
        return 2;
    switch (definition.aColumns[position].nType % 100) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 20:
    case 21:
        return 1;
    default:
        return 2;
    }
}

void CCwYeTjDoc::MakeDefaultHeadNotes(CFormDefinition& definition)
{
    definition.aNotes.clear();
    definition.AddHeadNote(0, 0, 1, 1, 0, QStringLiteral("科目"), QStringLiteral("科目：#book_prg_code #book_prg_name"));
    definition.AddHeadNote(0, 0, 45, 1, 0, QStringLiteral("日期"), QStringLiteral("#book_time"));
    definition.AddHeadNote(0, 0, 90, 1, 0, QStringLiteral("页码"), QString());
    definition.AddHeadNote(0, 0, 91, 1, 0, QStringLiteral("套打页码"), QString());
    definition.AddHeadNote(1, 0, 0, 1, 0, QStringLiteral("主管"), QStringLiteral("主管：#co_manager"));
    definition.AddHeadNote(1, 0, 60, 1, 0, QStringLiteral("会计"), QStringLiteral("会计：________"));
    definition.AddHeadNote(1, 0, 80, 1, 0, QStringLiteral("出纳"), QStringLiteral("出纳：________"));
}

void CCwYeTjDoc::MakeDefaultHeadingBlocks(CFormDefinition& definition)
{
    const int rows = definition.nTopNum;
    if (rows <= 1) {
        CKxDoc::MakeDefaultHeadingBlocks(definition);
        return;
    }
    definition.aBlocks.clear();
    // With 2 heading rows half is 1: titles take row 1 and words row 2. With 3 rows half is still
    // 1, and the words cover rows 2 to 3. Blocks count from 1, so a side found at columns 0 to 2
    // gets a title over 1 to 3.
    const int half = rows / 2;
    const struct
    {
        const QList<int>& ids;
        const char* title;
    } sides[] = {{kBankRecOwnColumns, "本 账 账 户"}, {kBankRecOtherColumns, "对 账 账 户"}};
    const char* const words[3] = {"日期", "摘     要", "金  额"};
    for (const auto& side : sides) {
        int first = -1;
        QList<int> found;
        if (!CheckColumnsByList(definition, first, found, side.ids)) {
            AddColumnHeadingBlocks(definition, side.ids);
            continue;
        }
        // A side whose columns were all removed gets no title; first would still be -1 and the
        // block would start at column 0.
        if (found.isEmpty() || first < 0)
            continue;
        // The side's title over the upper half, each column's own word below it.
        definition.aBlocks.append(
            CFormItem(first + 1, 1, first + int(found.size()), half, QString::fromUtf8(side.title)));
        for (int k = 0; k < 3; ++k) {
            // Searched in the definition being built, which need not be the one the document
            // currently shows.
            const int column = FindValueColumn(side.ids[k], &definition);
            if (column >= 0)
                definition.aBlocks.append(CFormItem(column + 1, half + 1, column + 1, rows, QString::fromUtf8(words[k])));
        }
    }
}

void InstallBankReconciliationWindow()
{
    SetKxTemplateMakers(137, [] { return static_cast<CVrkDoc*>(new CCwYeTjDoc); },
                        CGridChildFrm::Factory<CForthView>());
}

/*
 * Turns the lines a derived generator supplies into a stored voucher, or into rows of the monthly
 * journal when the book is 2 and the carry flag is not 2. Generate drives the run: it checks the
 * right, takes the exclusive lock, fills the header from the controls, then builds, validates and
 * writes inside one transaction before opening the result. The steps share m_header, m_lines and
 * m_extraLines, so their order is fixed, and a step that fails leaves its reason in m_strMessage
 * for Generate to show. Derived classes supply the content through InitExtraControls, BuildLines
 * and AfterWrite.
 */
#include "VoucherGenDlg.h"

#include "AccountingPeriods.h"
#include "BusyWindow.h"
#include "FormDataType.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDateEdits.h"
#include "KxEdit.h"
#include "KxLayout.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "LedgerSeams.h"
#include "OperatingEnvironment.h"
#include "VoucherRows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A line with F of zero or more belongs to the "+" side, a negative F to the "-" side. With the
// side in the key, a debit and a credit of the same account and codes stay two lines and are not
// netted.
QString VoucherGenMergeKey(const CVoucherLine& line)
{
    return line.GetKeyText() + (line.F >= 0 ? QStringLiteral("\x01+") : QStringLiteral("\x01-"));
}

} // namespace

CVoucherGenDlg::CVoucherGenDlg(int templateId, int book, CKxDatabase* db, int unitMode, QWidget* parent)
    : CKxVrkDlg(templateId, db, parent, 128), m_nBook(book), m_nUnitMode(unitMode)
{
    // Today is the starting date; OnInitDialog copies it into the three date edits, and
    // PrepareHeader later replaces it with what they hold.
    m_header.T = FormatCurrentTime(QStringLiteral("%Y%m%d"));
    m_bEnterMovesFocus = true;
    setWindowTitle(templateId == 807 ? QStringLiteral("生成工资会计凭证") : QStringLiteral("凭证生成器"));

    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [this](const QString& text, int id) {
        auto* l = new QLabel(text, this);
        if (id > 0)
            KxSetControlId(l, id);
        return l;
    };
    // Template 807 alone gets the extra combo 2003. Nothing in this class fills it, so that falls
    // to the derived dialog.
    if (templateId == 807) {
        auto* kind = new QComboBox(this);
        KxSetControlId(kind, 2003);
        grid->addWidget(label(QStringLiteral("凭证类别："), 0), row, 0);
        grid->addWidget(kind, row++, 1, 1, 6);
    }
    auto* unit = new QComboBox(this);
    KxSetControlId(unit, 2001);
    grid->addWidget(label(QStringLiteral("单位："), 2000), row, 0);
    grid->addWidget(unit, row++, 1, 1, 6);

    m_pYear = new CKxEdit(this);
    KxSetControlId(m_pYear, 1001);
    m_pMonth = new CKxEdit(this);
    KxSetControlId(m_pMonth, 1002);
    m_pDay = new CKxEdit(this);
    KxSetControlId(m_pDay, 1003);
    auto* dateLabel = label(QStringLiteral("&1.制作时间："), 1190);
    dateLabel->setBuddy(m_pYear);
    grid->addWidget(dateLabel, row, 0);
    grid->addWidget(m_pYear, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("年"), this), row, 2);
    grid->addWidget(m_pMonth, row, 3);
    grid->addWidget(new QLabel(QStringLiteral("月"), this), row, 4);
    grid->addWidget(m_pDay, row, 5);
    grid->addWidget(new QLabel(QStringLiteral("日"), this), row++, 6);

    m_pClass = new QComboBox(this);
    KxSetControlId(m_pClass, 1196);
    m_pNumber = new CKxEdit(this);
    KxSetControlId(m_pNumber, 1004);
    auto* maxButton = new QPushButton(QStringLiteral("&B.最大号"), this);
    KxSetControlId(maxButton, 1006);
    auto* numberLabel = label(QStringLiteral("&2.凭 证 号："), 1191);
    numberLabel->setBuddy(m_pClass);
    // A hidden class combo lets the number and the button close up to the left.
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(m_pClass);
    numberRow->addWidget(m_pNumber);
    numberRow->addWidget(maxButton);
    numberRow->addStretch(1);
    grid->addWidget(numberLabel, row, 0);
    grid->addLayout(numberRow, row++, 1, 1, 6);

    m_pAttach = new CKxEdit(this);
    KxSetControlId(m_pAttach, 1005);
    auto* attachLabel = label(QStringLiteral("&3.附 件 数："), 1192);
    attachLabel->setBuddy(m_pAttach);
    grid->addWidget(attachLabel, row, 0);
    grid->addWidget(m_pAttach, row++, 1);

    auto* help = new QPushButton(QStringLiteral("帮助(F1)"), this);
    KxSetControlId(help, 57670);
    auto* ok = new QPushButton(QStringLiteral("确认(&S)"), this);
    KxSetControlId(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    KxSetControlId(cancel, IDCANCEL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(help);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // The window follows the layout's size hint, so it shrinks when OnInitDialog hides the number
    // and attachment controls, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CVoucherGenDlg::~CVoucherGenDlg() = default;

// Moves number, class and attachment count between controls and members. The date is not exchanged
// here: PrepareHeader reads it from its edits.
bool CVoucherGenDlg::DoDataExchange(bool save)
{
    if (!CKxVrkDlg::DoDataExchange(save))
        return false;
    DDX_Text(save, 1004, m_strSequence);
    DDX_Text(save, 1196, m_strClass);
    QString attachments = QString::number(m_header.PN);
    DDX_Text(save, 1005, attachments);
    // Empty or non-numeric text becomes 0 attachments, since toInt returns 0 when it cannot
    // convert.
    if (save)
        m_header.PN = attachments.trimmed().toInt();
    return true;
}

bool CVoucherGenDlg::OnInitDialog()
{
    if (!CKxVrkDlg::OnInitDialog())
        return false;
    m_bInitializing = 1;
    // A selector that cannot be set up drops the mode to 0, which hides it.
    m_nUnitMode = InitUnitSelector(-1, -1, -1, m_nUnitMode, QString(), QStringLiteral("全部")) ? m_nUnitMode : 0;
    if (m_nUnitMode == 0)
        HideUnitSelector();
    InitExtraControls();

    m_header.bz = m_nCarryFlag;
    m_header.OPP = KxContext().GetOperatorCode();
    SetDateEdits(m_pYear, m_pMonth, m_pDay, m_header.T);

    // The right can only take permission away: an m_bMayPost that is already 0 stays 0. Generate
    // asks for the right again, so the button state is not the only barrier.
    if (m_bMayPost)
        m_bMayPost = HasModuleRight(m_nBook, QStringLiteral("12")) ? 1 : 0;
    ShowItem(IDOK, SW_SHOW, m_bMayPost ? 1 : 0);

    if (m_nBook == 2 && m_nCarryFlag != 2) {
        // Journal rows carry no number: only the date is asked for.
        for (const int id : {1191, 1196, 1004, 1006, 1192, 1005})
            ShowItem(id, SW_HIDE, 0);
        if (auto* dateLabel = Item<QLabel>(1190))
            dateLabel->setText(QStringLiteral("&1.记账时间："));
    } else {
        m_pNumber->SetValueSpec(QStringLiteral("STRING DIGIT"), 4);
        // Only book 1 has categories. In book 2, and when none are loaded, the combo is hidden and
        // the class stays empty, so the number consists of the sequence alone.
        int categories = 0;
        m_pClass->clear();
        if (m_nBook == 1) {
            QList<CVoucherCategory> list;
            if (CVoucherCategory::LoadVoucherCategories(m_pDatabase, &list) > 0) {
                for (const CVoucherCategory& c : std::as_const(list))
                    m_pClass->addItem(c.CNO.trimmed());
                categories = int(list.size());
            }
        }
        if (categories > 0) {
            m_pClass->setCurrentIndex(0);
            m_strClass = m_pClass->currentText();
        } else {
            ShowItem(1196, SW_HIDE, 0);
            m_strClass.clear();
        }
    }
    m_pAttach->SetValueSpec(QStringLiteral("STRING DIGIT"), 4);
    // The members must reach the controls first, because OnMaxNumber begins by reading the
    // controls back into them.
    UpdateData(false);
    m_bInitializing = 0;
    OnMaxNumber();
    return true;
}

bool CVoucherGenDlg::OnCommand(int id)
{
    if (id == 1006) {
        OnMaxNumber();
        return true;
    }
    return CKxVrkDlg::OnCommand(id);
}

// Hook for the controls a derived dialog adds; it runs after the unit selector is set up and
// before the date and class controls are filled.
void CVoucherGenDlg::InitExtraControls() {}

QString CVoucherGenDlg::GetLockNote() const
{
    return QStringLiteral("生成存货记账凭证");
}

// Hook that fills m_lines and m_extraLines, both emptied by PrepareHeader beforehand. It runs
// inside the transaction, so what it writes through m_pDatabase belongs to the same unit of work.
// Returning false abandons the run; put the reason in m_strMessage, or the user sees no message.
bool CVoucherGenDlg::BuildLines()
{
    return true;
}

// Hook for the generator's own marks, called before the commit and also when lineCount is 0. Both
// line lists are already empty by then, so anything needed from them must be kept earlier.
// Returning false prevents the commit.
bool CVoucherGenDlg::AfterWrite(int lineCount)
{
    Q_UNUSED(lineCount);
    return true;
}

void CVoucherGenDlg::OnMaxNumber()
{
    UpdateData(true);
    // The month must be known before a number can be asked for, since GetNewVoucherNumber takes
    // m_header.TT.
    if (!PrepareHeader())
        return;
    if (m_nBook == 1 || m_nCarryFlag == 2) {
        CLedgerBookContext book(m_pDatabase, m_nBook);
        QString exhausted;
        const QString number = book.GetNewVoucherNumber(true, m_strClass, m_header.TT, &m_header.HDO, &exhausted);
        if (number.isEmpty()) {
            KxMessageBox(exhausted.isEmpty() ? m_pDatabase->LastError() : exhausted, MB_OK | MB_ICONHAND);
            return;
        }
        m_header.CER = number;
        // Class and sequence are taken back out of the new number because PrepareHeader rebuilds
        // the number from these two members; left unchanged, they would bring the old one back.
        m_strClass = m_header.GetClassCode();
        m_strSequence = m_header.GetSequenceText();
    }
    UpdateData(false);
    if (m_pNumber->isVisible())
        m_pNumber->setFocus();
}

// Fills unit, date, month and number of m_header from the controls and empties both line lists, so
// a second attempt does not add to the lines of a failed one. FALSE when the date is unusable or
// outside the book's periods.
bool CVoucherGenDlg::PrepareHeader()
{
    m_header.HDO = GetCurrentUnitCode();
    m_lines.clear();
    m_extraLines.clear();
    QString date;
    if (!GetDateFromEdits(m_pYear, m_pMonth, m_pDay, date, true))
        return false;
    m_header.T = date;
    CAccountingPeriods periods(m_pDatabase, m_nBook);
    QString probe = date;
    QString month;
    // 0 together with a month means the date lies inside the book's periods; a negative result
    // means it comes before them.
    const int where = periods.GetMonthOfDate(probe, month);
    if (where != 0 || month.isEmpty()) {
        m_strMessage = FormatString("时间太%s，不在本账套允许的时间范围内！", where < 0 ? "早" : "晚");
        m_pYear->setFocus();
        return false;
    }
    m_header.TT = month;
    m_header.SetNumber(m_strClass, m_strSequence);
    return true;
}

// Reduces the generator's raw lines to account lines in m_lines and detail lines in m_extraLines,
// then has the book check the voucher. TRUE with both lists empty when no amount is left; Generate
// then treats the run as having posted nothing.
bool CVoucherGenDlg::ValidateLines()
{
    // Lines without an amount leave nothing to post.
    for (int i = 0; i < m_lines.size();) {
        // Only the amount decides: a line with MY 0 and NU 5 is dropped too. The index stays put
        // after a removal because the next line slides into its place.
        if (std::fabs(m_lines.at(i).MY) <= 1e-7)
            m_lines.removeAt(i);
        else
            ++i;
    }
    // The extra lines go last, so where one shares a key with a main line, the main line comes
    // first and keeps its other fields.
    m_lines.append(m_extraLines);
    m_extraLines.clear();

    // Lines of one account, auxiliary codes and side become the first of them; a generator
    // may hand over a line per document, so the match goes through a hash.
    QList<CVoucherLine> merged;
    // Maps a key to its position in merged, which stays valid because the loop only appends.
    // Amounts 300 (key A), 500 (key B) and 200 (key A) become 500 for A and 500 for B, in order of
    // first appearance.
    QHash<QString, int> index;
    merged.reserve(m_lines.size());
    for (const CVoucherLine& line : std::as_const(m_lines)) {
        const QString key = VoucherGenMergeKey(line);
        const auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, int(merged.size()));
            merged.append(line);
        } else {
            CVoucherLine& first = merged[*it];
            first.MY += line.MY;
            first.NU += line.NU;
            first.WB += line.WB;
        }
    }
    // Lines that cancel out (a salary wholly deducted leaves no cash to pay) post nothing either.
    merged.removeIf([](const CVoucherLine& line) { return std::fabs(line.MY) <= 1e-7; });
    MoveDebitLinesFirst(merged);
    if (merged.isEmpty()) {
        m_lines.clear();
        return true;
    }

    m_extraLines = merged;
    MergeVoucherLinesByAccount(m_lines, m_extraLines);
    // The account line of an account with detail lines carries no values of its own.
    QSet<QString> detailed;
    // The key is account plus side, so details on "1122+" empty only that account's plus line,
    // while a "1122-" line keeps its values. Without this, the joined list checked below would
    // hold the same amount twice. WriteVoucher builds the same key and must stay in step.
    for (const CVoucherLine& d : std::as_const(m_extraLines))
        detailed.insert(d.KNO + (d.F >= 0 ? u'+' : u'-'));
    for (CVoucherLine& l : m_lines) {
        if (detailed.contains(l.KNO + (l.F >= 0 ? u'+' : u'-'))) {
            l.MY = 0;
            l.NU = 0;
            l.WB = 0;
        }
    }

    CLedgerBookContext book(m_pDatabase, m_nBook);
    book.m_header = m_header;
    book.m_lines = m_lines + m_extraLines;
    QString reason;
    if (!book.ValidateVoucher(true, &reason)) {
        m_strMessage = reason;
        m_pYear->setFocus();
        return false;
    }
    return true;
}

// Stores the prepared lines as a numbered voucher or as journal rows. It relies on the lock and
// transaction held by Generate and neither commits nor unlocks.
bool CVoucherGenDlg::WriteVoucher()
{
    // The closed months, read again: another machine may have closed one since the dialog opened.
    bool read = true;
    // The read flag tells a failed query from a genuine 0, which means no month is closed.
    const int closed = m_pDatabase->QueryInt(QStringLiteral("Select MM From SysTab"), QString(), QVariantList(), &read);
    if (!read) {
        m_strMessage = m_pDatabase->LastError().isEmpty() ? QStringLiteral("读取月结标志失败！") : m_pDatabase->LastError();
        return false;
    }
    GetAppEnvironment().m_nMM = closed;
    // Only months of the year m_nPY are compared. With that year 2024 and closed at 3, "202403" is
    // refused and "202404" passes.
    if (m_header.TT.left(4).toInt() == GetAppEnvironment().m_nPY && m_header.TT.mid(4, 2).toInt() <= closed) {
        m_strMessage = QStringLiteral("时间在已月结范围内！");
        m_pYear->setFocus();
        return false;
    }

    if (m_nBook == 1 || m_nCarryFlag == 2) {
        CLedgerBookContext book(m_pDatabase, m_nBook);
        // The fields reset below are those of the book's copy; m_header keeps its own values.
        book.m_header = m_header;
        book.m_header.DH.clear();
        book.m_header.LY = 0;
        book.m_header.MK = 0;
        book.m_header.OPN.clear();
        QList<CVoucherLine> cashFlow;
        if (m_nBook == 1 && !m_lines.isEmpty()) {
            // Without a cash-flow provider the list stays empty and the voucher is saved without
            // such rows.
            if (ICashFlowItems* items = CashFlowItems()) {
                // The rows as they are stored: the plain account lines and the detail lines.
                QSet<QString> detailed;
                for (const CVoucherLine& d : std::as_const(m_extraLines))
                    detailed.insert(d.KNO + (d.F >= 0 ? u'+' : u'-'));
                for (const CVoucherLine& l : std::as_const(m_lines)) {
                    if (!detailed.contains(l.KNO + (l.F >= 0 ? u'+' : u'-')))
                        cashFlow.append(l);
                }
                QString reason;
                if (!items->BuildVoucherCashFlow(m_pDatabase, true, cashFlow, &m_extraLines, &reason)) {
                    m_strMessage = reason;
                    return false;
                }
            }
        }
        QString reason;
        // This also runs with no lines at all; Generate then deletes the empty voucher within the
        // same transaction.
        if (!book.SaveVoucherWithLines(true, QString(), QString(), m_lines, m_extraLines, cashFlow, &reason)) {
            m_strMessage = reason.isEmpty() ? QStringLiteral("凭证目录操作失败！") : reason;
            m_pNumber->setFocus();
            return false;
        }
        return true;
    }

    // Journal rows of the month: the generated lines join the month's rows, which are written back.
    CLedgerBookContext book(m_pDatabase, 2);
    CAccountingPeriods periods(m_pDatabase, 2);
    QString dates[2] = {periods.GetMonthDateByCode(m_header.TT, 0), periods.GetMonthDateByCode(m_header.TT, 1)};
    const QString months[2] = {m_header.TT, m_header.TT};
    book.LoadRangeLines(dates);
    CVoucherHeader header = m_header;
    header.CER.clear();
    for (const CVoucherLine& line : std::as_const(m_lines)) {
        // Headers and lines are parallel lists, so each line needs its own header at the same
        // position.
        book.m_headers.append(header);
        book.m_lines.append(line);
    }
    QString reason;
    if (!book.SaveRangeLines(dates, months, &reason)) {
        m_strMessage = reason.isEmpty() ? m_pDatabase->LastError() : reason;
        return false;
    }
    return true;
}

// Runs the whole generation and reports the outcome. TRUE also when nothing was posted, after
// telling the user so.
bool CVoucherGenDlg::Generate()
{
    CBusyWindow busy;
    m_strMessage.clear();
    if (!RequireRight(m_nBook, QStringLiteral("12"), &m_strMessage)) {
        busy.Hide();
        KxMessageBox(m_strMessage, MB_OK | MB_ICONHAND);
        return false;
    }
    // Taken before the header is prepared and held until the transaction has ended. The code from
    // here to the unlock has no early return, so every outcome releases it; keep it that way when
    // adding steps.
    if (!m_pDatabase->LockExclusiveWrite(QStringLiteral("CWBOOK1"), GetLockNote()))
        return false;

    bool ok = PrepareHeader();
    int count = 0;
    if (ok) {
        // The voucher, its cash-flow rows and the generator's own marks stand or fall together.
        CKxTransaction tx(m_pDatabase);
        ok = tx.IsActive();
        if (!ok)
            m_strMessage = m_pDatabase->LastError();
        if (ok)
            ok = BuildLines();
        if (ok && !m_lines.isEmpty())
            ok = ValidateLines();
        // Runs for an empty list as well, so the closed-month check applies even when there is
        // nothing to post.
        if (ok)
            ok = WriteVoucher();
        // Counted after ValidateLines has rebuilt m_lines, so this is the number of account lines,
        // not of raw lines; raw lines that cancel out completely give 0.
        count = int(m_lines.size());
        m_lines.clear();
        m_extraLines.clear();
        if (ok)
            ok = AfterWrite(count);
        // Journal runs are left out because they store no numbered voucher that could be deleted.
        if (ok && count == 0 && (m_nBook == 1 || m_nCarryFlag == 2)) {
            // Nothing was posted: the empty voucher goes, the generator's marks stay.
            CLedgerBookContext book(m_pDatabase, m_nBook);
            QString reason;
            ok = book.DeleteVoucher(&m_header.HDO, m_header.TT, m_header.CER, false, &reason);
            if (!ok)
                m_strMessage = reason.isEmpty() ? m_pDatabase->LastError() : reason;
        }
        if (ok) {
            ok = tx.Commit();
            if (!ok)
                m_strMessage = m_pDatabase->LastError();
        }
    }
    m_pDatabase->UnlockExclusiveWrite();
    busy.Hide();

    if (ok && count > 0) {
        OpenGeneratedVoucher();
        return true;
    }
    if (ok) {
        KxMessageBox(QStringLiteral("没有生成有效的分录行！"), MB_OK | MB_ICONINFORMATION);
        return true;
    }
    if (!m_strMessage.isEmpty())
        KxMessageBox(m_strMessage, MB_OK | MB_ICONHAND);
    return false;
}

bool CVoucherGenDlg::CheckAndSave()
{
    return Generate();
}

// Called once the commit is done and the lock released. A voucher is opened by one key such as
// "202403_", its number, "_" and the unit; journal rows are opened by the month given twice, as
// both ends of the range.
void CVoucherGenDlg::OpenGeneratedVoucher()
{
    int templateNumber = 101;
    QStringList keys;
    if (m_nBook == 1 || m_nCarryFlag == 2) {
        templateNumber = m_nBook == 1 ? 101 : 123;
        keys.append(m_header.TT + u'_' + m_header.CER + u'_' + GetCurrentUnitCode());
    } else {
        templateNumber = 122;
        keys << m_header.TT << m_header.TT;
    }
    // The module's own entry of the window when it lists one; else the template itself.
    if (auto* module = dynamic_cast<CFormDataType*>(FindModuleDataType(m_nBook, false))) {
        for (const CFormEntry& e : module->GetEntries()) {
            if (e.nTemplate == templateNumber && e.bIsDocument) {
                // Only the first matching document entry is tried; if it does not open, the
                // template is opened directly below.
                if (CFormDataType::OpenFormDocument(templateNumber, e.nForm, keys))
                    return;
                break;
            }
        }
    }
    CFormDataType::OpenTemplateDocument(templateNumber, templateNumber, keys);
}

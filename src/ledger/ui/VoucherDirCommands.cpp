// The voucher directory's commands over many vouchers: review and cancel review, cash flow,
// renumbering with its comparison file, shifting numbers, and copying and pasting vouchers
// between periods, classes and data files.

#include "VoucherDirDlg.h"

#include "AccountingPeriods.h"
#include "BusyWindow.h"
#include "CwDataType.h"
#include "KxApp.h"
#include "KxCommandEvent.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxDw.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxUnitServices.h"
#include "LedgerSeams.h"
#include "OperatingEnvironment.h"
#include "ProgressWnd.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace {

// The literals in this source are UTF-8, so they are decoded as such and do not depend on the
// local encoding.
QString VdcText(const char* text)
{
    return QString::fromUtf8(text);
}

// The unit's short name (单位简称), or its code when it cannot be found.
QString VdcUnitShortName(const QString& code)
{
    // Both the count and the size are tested because found[0] is read right after. A unit found
    // with an empty field 2003 falls through to its code as well.
    CKxTabArray found;
    if (CKxDw().LookupUnit(code, 0, &found, nullptr) > 0 && found.GetSize() > 0) {
        const QString name = found[0].TextValue(2003);
        if (!name.isEmpty())
            return name;
    }
    return code;
}

// The shell opens files with the desktop's program; tests and headless runs leave it alone.
bool VdcCanOpenDesktop()
{
    return QGuiApplication::platformName() != QStringLiteral("offscreen")
           && QGuiApplication::platformName() != QStringLiteral("minimal");
}

} // namespace

// ===== Review and cancel review =============================================================

void CVoucherDirList::ReviewSelected(int command)
{
    if (!IsCommandEnabled(command))
        return;
    const QStringList selected = SelectedKeys();
    if (selected.isEmpty())
        return;
    // keys starts as the whole selection and loses each voucher that went through, so the refused
    // ones are left at the end. selected stays complete, since its index is shared with headers
    // and refusals.
    QStringList keys = selected;
    const QString word = Word();
    const QString cancelWord = command == ID_VD_CANCEL_REVIEW ? VdcText("取消") : QString();
    CLedgerBookContext context(m_pDatabase, m_nKind);
    // The same lock text as the voucher window's review takes.
    if (!m_pDatabase->LockExclusiveWrite(context.GetDirTable(), cancelWord + VdcText("复核") + word))
        return;
    // No path may return between here and restoreOverrideCursor: the cursor and the write lock are
    // both given back by hand further down.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    CProgressWnd progress;
    // Up to three vouchers run without a progress window, which is why the callback below asks
    // GetWindow before it steps.
    if (keys.size() > 3) {
        progress.Create(int(keys.size()), window());
        progress.Show();
    }
    // The whole selection in one transaction: the refused vouchers stay as they were, the
    // others are reviewed together, or none when the batch fails.
    QList<CVoucherHeader> headers;
    for (const QString& key : selected)
        headers.append(HeaderFromRowKey(key));
    QStringList refusals;
    QString failure;
    const bool batchDone = context.ReviewVouchers(headers, command == ID_VD_CANCEL_REVIEW, &refusals, &failure, [&] {
        if (progress.GetWindow())
            progress.StepIt();
    });
    QString collected;
    int succeeded = 0;
    // When the batch fails, keys is left untouched: all the vouchers are named as not done and
    // selected again, and no log row is written.
    if (!batchDone) {
        collected = failure + u'\n';
    } else {
        QStringList notes;
        for (qsizetype i = 0; i < selected.size(); ++i) {
            const CVoucherHeader& h = headers.at(i);
            if (!refusals.value(i).isEmpty()) {
                collected += refusals.at(i) + u'\n';
                continue;
            }
            // Period 202403 and number 收5 give "复核：202403月份收5号凭证", with 取消 in front when a review
            // was cancelled.
            QString note = cancelWord + VdcText("复核：") + h.TT + VdcText("月份") + h.CER + VdcText("号") + word;
            if (!h.HDO.isEmpty())
                note += VdcText("(单位：%1)").arg(h.HDO);
            notes.append(note);
            keys.removeOne(selected.at(i));
            ++succeeded;
        }
        WriteLogRows(m_nKind, 10, notes);
    }
    progress.Hide();
    m_pDatabase->UnlockExclusiveWrite();
    // The rows are rebuilt before anything is selected; row keys outlast the rebuild, row
    // positions may not.
    FillRows();
    QGuiApplication::restoreOverrideCursor();
    // With three selected and one refused the text says 没有被完全复核; with none done the word 完全 is
    // left out. The arguments go into the last sentence only, so a percent sign in a refusal text
    // does no harm.
    if (!keys.isEmpty()) {
        SelectKeys(keys);
        KxMessageBox(collected + VdcText("所选择%1没有被%2%3复核！")
                                     .arg(word, succeeded > 0 ? VdcText("完全") : QString(), cancelWord),
                     MB_OK | MB_ICONINFORMATION);
    } else {
        SelectKeys(selected);
    }
}

// ===== Cash flow ============================================================================

void CVoucherDirList::OnCashFlow()
{
    if (!IsCommandEnabled(ID_VD_CASH_FLOW))
        return;
    // The book only carries the headers of the selection. Its kind is fixed at 1 because
    // IsCommandAllowed grants this command for kind 1 alone.
    CVoucherBook book(m_pDatabase, 1);
    for (const QString& key : SelectedKeys())
        book.m_headers.append(HeaderFromRowKey(key));
    QList<CVoucherLine> rows;
    QString message;
    // A failure that comes with an empty message ends the command silently.
    if (!CashFlowItems()->BuildCashFlowForVouchers(m_pDatabase, book.m_headers, rows, &message)) {
        if (!message.isEmpty())
            KxMessageBox(message, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CashFlowItems()->ShowItemAmounts(rows);
}

// ===== Renumbering and shifting =============================================================

void CVoucherDirList::OnRenumber()
{
    if (!IsCommandEnabled(ID_VD_RENUMBER))
        return;
    // When ledger parameter 0 is 1, the numbers are handled by the year: a filter of 202403 is
    // then announced as 2024, not as one month.
    const bool yearly = ReadLedgerParam(m_nKind, 0, m_pDatabase) == 1;
    const QString period = yearly ? m_filter.TT.left(4) : m_filter.TT;
    QString text = VdcText("重排") + FormatDateText(period, QString());
    if (KxTabState().Units().GetSize() > 0) {
        const QString unit = GetCurrentUnitCode();
        text += (unit.isEmpty() ? VdcText("所有单位") : GetCurrentUnit().NameValue()) + VdcText("的");
    }
    text += m_strClass.isEmpty() ? VdcText("全部") : m_strClass + VdcText("字");
    text += Word();
    if (KxMessageBox(VdcText("真的要%1的凭证号吗，重排前系统会自动备份数据，").arg(text)
                         + VdcText("结束后，会为你提供一份重排前后凭证号对照表。现在就开始重排吗？"),
                     MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES)
        return;
    QString backupText;
    // The backup comes before the lock and before any change, so when it fails the command ends
    // with the numbers as they were.
    if (!GetAppEnvironment().BackupDataFile(false, &backupText)) {
        KxError(VdcText("强制备份数据失败，未进行重排！"));
        return;
    }
    // The backup's message ends with the file's path.
    const QString backupFile = backupText.section(u'\n', -1);
    CLedgerBookContext context(m_pDatabase, m_nKind);
    if (!m_pDatabase->LockExclusiveWrite(context.GetDirTable(), VdcText("重排凭证号")))
        return;
    // The comparison file goes into the backup's folder. The time in its name, down to the second,
    // keeps a later run from overwriting it.
    const QString folder = QFileInfo(backupFile).absolutePath();
    const QString fileName = QDir(folder).filePath(
        VdcText("凭证号重排%1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
    // Three outcomes are told apart: below zero the renumbering failed and message says why, zero
    // means no number had to change, above zero is the count of changed vouchers.
    int changed = -1;
    QString message;
    bool fileWritten = false;
    {
        CBusyWindow busy;
        // The report starts with what is renumbered and by whom. Its address then goes to
        // RenumberVoucherClass, and the text it holds afterwards becomes the comparison file.
        QString report = VdcText("%1\n操作：(%2)%3\n")
                             .arg(text, KxContext().GetOperatorCode(), KxContext().GetOperatorName());
        changed = context.RenumberVoucherClass(m_filter.TT, m_strClass, GetCurrentUnitCode(), &report, &message);
        // Our own file, in UTF-8; written whole beside the backup.
        QFile file(fileName);
        if (changed > 0 && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // write returns -1 on an error. The closing message then leaves the file out, while
            // the renumbering itself stands.
            fileWritten = file.write(report.toUtf8()) >= 0;
            file.close();
        }
    }
    // A run that changed nothing is logged too; a failed one is not.
    if (changed >= 0)
        CKxLogTask(m_nKind, 17, text);
    m_pDatabase->UnlockExclusiveWrite();
    FillRows();
    if (changed < 0) {
        KxError(message);
        return;
    }
    if (changed == 0) {
        // Nothing changed: no comparison file was written.
        KxMessageBox(text + VdcText("，凭证号无变动。"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    QString info = text + VdcText("，有%1张凭证的凭证号被改变，").arg(changed);
    if (fileWritten)
        info += VdcText("重排前后凭证号对照表保存在下列文件中：\n%1\n").arg(fileName) + VdcText("请用文本编辑器打开查看。\n");
    info += VdcText("重排前已备份数据文件，备件为：\n%1").arg(backupFile);
    KxMessageBox(info, MB_OK | MB_ICONINFORMATION);
    if (fileWritten && VdcCanOpenDesktop())
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

// Asks, then has ChangeVoucherNumbers move the numbers on by 1 from the selected voucher. Exactly
// one row must be selected, because its period, number and unit are the starting point; the
// question to the user names the same range in words.
void CVoucherDirList::OnShiftNumbers()
{
    if (!IsCommandEnabled(ID_VD_SHIFT))
        return;
    const QStringList keys = SelectedKeys();
    if (keys.size() != 1)
        return;
    const CVoucherHeader h = HeaderFromRowKey(keys.first());
    const bool yearly = ReadLedgerParam(m_nKind, 0, m_pDatabase) == 1;
    QString text = VdcText("从%1%2起，将本").arg(FormatDateText(h.TT, QString()), h.CER)
                   + (yearly ? VdcText("年") : VdcText("月"));
    if (!h.HDO.isEmpty())
        text += VdcText("、") + VdcUnitShortName(h.HDO);
    const QString word = h.GetClassCode();
    if (!word.isEmpty())
        text += VdcText("、%1字").arg(word);
    text += VdcText("凭证的凭证序号后移一张");
    if (KxMessageBox(VdcText("真的要%1吗？").arg(text), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    CLedgerBookContext context(m_pDatabase, m_nKind);
    QString message;
    int moved = -1;
    {
        // The braces end the life of the busy window before a message box opens, also when the
        // lock is refused and the method returns.
        CBusyWindow busy;
        if (!m_pDatabase->LockExclusiveWrite(context.GetDirTable(), VdcText("移动凭证号")))
            return;
        QString report;
        moved = context.ChangeVoucherNumbers(yearly, h.TT, h.CER, h.HDO, 1, &report, &message);
        if (moved >= 0)
            CKxLogTask(m_nKind, 17, text);
        m_pDatabase->UnlockExclusiveWrite();
        FillRows();
    }
    if (moved < 0) {
        KxError(message);
        return;
    }
    KxMessageBox(text + VdcText("，移动完毕！"), MB_OK | MB_ICONINFORMATION);
}

// ===== Copy and paste =======================================================================

QStringList CVoucherDirList::CollectRowsForCopy() const
{
    // The first entry is the unit copied from, the others are year plus row key: 2024 and 03_收5
    // travel as 202403_收5. PasteRows takes the list apart in this order.
    QStringList texts{GetCurrentUnitCode()};
    for (const QString& key : SelectedKeys())
        texts.append(Year() + key);
    return texts;
}

// Whatever refuses the paste as a whole is checked first, before the lock. After that each voucher
// is pasted and saved by itself, so one that fails does not stop those after it.
void CVoucherDirList::PasteRows(const QStringList& rows, bool sameFile, bool cut, CKxDatabase* source)
{
    Q_UNUSED(cut);
    // The unit code is always the first entry, so fewer than two entries means that no voucher was
    // copied.
    if (rows.size() < 2 || !source || !source->IsOpen())
        return;
    COperatingEnvironment& env = GetAppEnvironment();
    // The closed month as it is now: a year that could not be read is not taken as open.
    if (!env.LoadSystemTable(m_pDatabase)) {
        KxError(m_pDatabase->LastError());
        return;
    }
    // With month 12 closed the book year has no open month left.
    if (env.m_nMM >= 12) {
        KxError(VdcText("本年度已做年结！"));
        return;
    }
    // A class must be chosen only when the data file has categories; without them an empty class
    // is right. A negative count is a read error and must not pass for an empty table.
    if (m_strClass.isEmpty()) {
        QList<CVoucherCategory> categories;
        const int count = CVoucherCategory::LoadVoucherCategories(m_pDatabase, &categories);
        if (count < 0) {
            KxError(m_pDatabase->LastError());
            return;
        }
        if (count > 0) {
            KxError(VdcText("未选择目标位置的凭证类别字！"));
            return;
        }
    }
    QStringList keys = rows;
    const QString sourceUnit = keys.takeFirst();
    CLedgerBookContext context(m_pDatabase, m_nKind);
    if (!m_pDatabase->LockExclusiveWrite(context.GetDirTable(), VdcText("粘贴凭证")))
        return;
    CProgressWnd progress;
    progress.Create(int(keys.size()), window());
    progress.Show();
    QStringList pasted;
    // key is a copy that PasteVoucher overwrites with the new month and number, so pasted collects
    // keys that exist in this list and can be selected below.
    for (QString key : std::as_const(keys)) {
        if (PasteVoucher(source, sameFile, sourceUnit, key))
            pasted.append(key);
        progress.StepIt();
    }
    progress.Hide();
    m_pDatabase->UnlockExclusiveWrite();
    FillRows();
    SelectKeys(pasted);
}

// Loads the voucher from the source, gives it a unit, period, date and number of this data file,
// then validates and saves it. On success key holds the new row key; on failure it is unchanged. A
// voucher that cannot be loaded is passed over without a message.
bool CVoucherDirList::PasteVoucher(CKxDatabase* source, bool sameFile, const QString& sourceUnit, QString& key)
{
    // The copied voucher, as the source data file holds it.
    CVoucherBook from(source, m_nKind);
    // From 202403_收5 this takes 202403 and 收5: mid(7) skips the underscore, and section cuts off a
    // unit that may follow the number.
    const QString period = key.left(6);
    const QString number = key.mid(7).section(u'_', 0, 0);
    bool ok = true;
    CVoucherHeader header;
    if (from.LoadVoucherHeader(&sourceUnit, period, number, &header, &ok) <= 0 || !ok)
        return false;
    from.LoadVoucherLines(&sourceUnit, period, number, &ok);
    if (!ok)
        return false;
    CLedgerBookContext context(m_pDatabase, m_nKind);
    context.m_header = header;
    context.m_lines = from.m_lines;
    CVoucherHeader& h = context.m_header;
    h.HDO = GetCurrentUnitCode();
    // -1 in the filter means all flags and is no value for a voucher, so it becomes 0.
    h.bz = m_filter.bz < 0 ? 0 : m_filter.bz;
    // The new period.
    const QString year = Year();
    const bool yearly = ReadLedgerParam(m_nKind, 0, m_pDatabase) == 1;
    // A voucher from another data file keeps its period if it belongs to the shown year. Otherwise
    // a month chosen in the filter is taken, unless numbers run by the year; in the remaining
    // cases the latest period this unit has used in the year decides.
    if (!sameFile && h.TT.left(4) == year) {
        // keeps its period
    } else if (m_filter.TT.size() == 6 && !yearly) {
        h.TT = m_filter.TT;
    } else {
        const QString unitCondition = AppendUnitCondition(2, &h.HDO);
        bool found = true;
        QString latest = m_pDatabase->QueryStringAndCount(
            QStringLiteral("Max(TT) From ") + context.GetDirTable() + QStringLiteral(" Where Left(TT,4)=?")
                + unitCondition,
            QString(), QVariantList{year}, nullptr, 255, &found);
        if (!found) {
            KxError(m_pDatabase->LastError());
            return false;
        }
        // A year without vouchers gives no six-digit maximum, so month 01 stands in. A filtered
        // month wins only when it is later: 202405 stays against 202403 but gives way to 202407.
        // Text order is right here because both have six digits.
        latest = latest.trimmed();
        if (latest.size() != 6)
            latest = year + QStringLiteral("01");
        if (m_filter.TT.size() == 6 && m_filter.TT > latest)
            latest = m_filter.TT;
        h.TT = latest;
    }
    // The date stays inside the new period, else it is its last day.
    CAccountingPeriods periods(m_pDatabase, 1);
    // Dates are compared as text, which works for year, month and day in eight digits. If either
    // bound is unknown, the voucher keeps its date.
    const QString first = periods.GetMonthDateByCode(h.TT, 0);
    const QString last = periods.GetMonthDateByCode(h.TT, 1);
    if (!first.isEmpty() && !last.isEmpty() && (h.T < first || h.T > last))
        h.T = last;
    // The number: kept when free in this data file, else the next of the class.
    h.OPP = KxContext().GetOperatorCode();
    // The copy has the current operator as maker and no reviewer, so a review in the source does
    // not carry over.
    h.OPN.clear();
    h.MK = 0;
    QString refusal;
    // Unit and period must be final by now, because a new number is drawn for them. An empty
    // number means none could be given, and exhausted holds the reason.
    if (!context.CheckVoucherBeforeSave(false, &refusal)) {
        const QString unit = h.HDO;
        QString exhausted;
        h.CER = context.GetNewVoucherNumber(true, m_strClass, h.TT, &unit, &exhausted);
        if (h.CER.isEmpty()) {
            KxError(exhausted);
            return false;
        }
    }
    context.KeepOrdinaryAccountLines();
    QString message;
    if (!context.ValidateVoucher(true, &message)) {
        KxError(message);
        return false;
    }
    // Taken after KeepOrdinaryAccountLines and the validation, so the lines saved are the ones
    // that were checked.
    const QList<CVoucherLine> lines = context.m_lines;
    if (!context.SaveVoucherWithCashFlow(true, QString(), QString(), lines, &message)) {
        if (!message.isEmpty())
            KxError(message);
        return false;
    }
    // This is the form of column 0 for a leaf unit, for example 03_收5.
    key = h.TT.mid(4) + u'_' + h.CER;
    return true;
}

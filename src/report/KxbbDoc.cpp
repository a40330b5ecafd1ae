/*
 * Holds one open report: it loads the report from database tables or from a master file and a
 * sub-report file, tracks edits, and writes it back. Opening runs from OpenReportDocument through
 * OnOpenDocument to one of two loaders, with rights and passwords checked on the way.
 * AddUndoRecord and AddStructureChange feed the counters and the structure log that IsModified
 * reads. Saving goes through SaveReport; for a report already stored, a logged change of rows or
 * columns takes a longer route that also converts its sub-reports. AfterSave then makes the saved
 * sheet the new baseline.
 */
#include "KxbbDoc.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxGbk.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "ReportCatalogue.h"
#include "ReportHelper.h"
#include "ReportPrompts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {



// In the checks below, "02" is needed to open a report, "03" to change a master and "04" to change
// the values of a sub-report.
bool HasReportRight(const char* code)
{
    return HasModuleRight(kReportModule, QString::fromLatin1(code));
}

// A sub-report number "3" gives "\3"; an empty one gives nothing, so callers can append the result
// without testing for a master.
QString SubSuffix(const QString& subNo)
{
    return subNo.isEmpty() ? QString() : QStringLiteral("\\") + subNo;
}

// For a master "a.VRK" the journal is "a.VRK.save~". Writer and reader both take the name from
// here, so an interrupted save can be found again.
QString SaveJournalPath(const QString& master)
{
    return master + QStringLiteral(".save~");
}

} // namespace

// Moves the temporary files listed in the journal over their targets. It can be called again after
// a partial run, and it returns true when there is nothing to finish.
bool FinishInterruptedReportSave(const QString& masterPath)
{
    const QString journalPath = SaveJournalPath(masterPath);
    QFile journal(journalPath);
    if (!journal.exists())
        return true;
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
    for (const QByteArray& line : lines) {
        // Each path in the journal ends with a newline, so the split leaves one empty piece at the
        // end.
        if (line.isEmpty())
            continue;
        const QByteArray target = QFile::encodeName(QString::fromUtf8(line));
        // The suffix must match the one SaveWithStructureChanges gives its temporary files.
        // QFile::rename refuses a target that already exists, so it could not replace std::rename
        // in the check below.
        const QByteArray temp = target + ".part~";
        // A temporary file that is gone was moved in before the interruption.
        if (QFile::exists(QFile::decodeName(temp)) && std::rename(temp.constData(), target.constData()) != 0)
            return false;
    }
    // The journal goes last. A failed rename returns earlier and leaves it in place, so the next
    // call takes up the remaining files.
    return QFile::remove(journalPath);
}

// The list does not own its documents: the constructor adds the pointer and the destructor removes
// it. CheckOtherOpenCopies searches it for documents that share a master.
QList<CKxbbDoc*>& KxOpenReportDocuments()
{
    static QList<CKxbbDoc*> docs;
    return docs;
}

CKxbbDoc::CKxbbDoc()
{
    KxOpenReportDocuments().append(this);
}

CKxbbDoc::~CKxbbDoc()
{
    KxOpenReportDocuments().removeAll(this);
}

CKxDatabase* CKxbbDoc::Db() const
{
    return KxContext().GetDatabase();
}

QString CKxbbDoc::ReportName() const
{
    return sheet.sNa;
}

// ----- Opening ----------------------------------------------------------------------------------

void CKxbbDoc::ResetEditState()
{
    arrChangeCount.fill(0);
}

// Puts the document back to editing a master in mode 0. The variable list takes its number from
// nNo, so nNo has to be set before the call. The size and cell texts of the sheet are not touched
// here.
void CKxbbDoc::ResetReportState()
{
    nEditMode = 0;
    bSubReport = 0;
    sheet.varList.Clear();
    sheet.varList.m_nSoft = kReportModule;
    sheet.varList.m_nNo = nNo;
    sheet.varList.RemoveAll();
    ResetEditState();
}

bool CKxbbDoc::OnNewDocument()
{
    m_undo.clear();
    m_undoSheets.clear();
    m_redo.clear();
    m_redoSheets.clear();
    strMasterPath.clear();
    strSubPath.clear();
    ResetReportState();
    // savedSheet is the baseline that a later save to the tables compares against. The variable
    // list is assigned in a step of its own, so the baseline gets it whatever the sheet's own copy
    // does with it.
    savedSheet = sheet;
    savedSheet.varList = sheet.varList;
    SetPathName();
    return true;
}

bool CKxbbDoc::OnOpenDocument(const QString& path)
{
    m_undo.clear();
    m_undoSheets.clear();
    m_redo.clear();
    m_redoSheets.clear();
    if (!OpenReportData(path))
        return false;
    // This comes after loading, so it has no influence on which password was asked for: the
    // loaders still see the mode the caller requested.
    if (GetAppEnvironment().m_nMM > 11)
        bReadOnly = 1;
    savedSheet = sheet;
    savedSheet.varList = sheet.varList;
    m_structureLog.clear();
    SetPathName(path);
    return true;
}

// Loads the sheet and then only ever tightens bReadOnly: a missing right or a reached period sets
// it, and nothing here clears it.
bool CKxbbDoc::OpenReportData(const QString& path)
{
    // Viewing is the least right an opening needs; it is checked before anything is read.
    if (!HasReportRight("02")) {
        KxMessageBox(QString::fromUtf8("你没有报表查询权！"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!(bInDataFile ? LoadReportFromTables() : LoadReportFromFiles(path)))
        return false;
    // A sub-report stays writable with either of the two rights, while a master needs "03".
    if (bSubReport) {
        if (!HasReportRight("03") && !HasReportRight("04"))
            bReadOnly = 1;
    } else if (!HasReportRight("03")) {
        bReadOnly = 1;
    }
    if (bInDataFile && bSubReport && !bReadOnly) {
        const QString period = CKxbbData::GetSubReportPeriod(Db(), nNo, sSubNo);
        COperatingEnvironment& env = GetAppEnvironment();
        // The first four characters are compared with the current year and the next two with
        // m_nMM. With "202403" in year 2024, an m_nMM of 3 or more locks the sub-report and 2
        // leaves it writable.
        if (!period.isEmpty() && period.left(4).toInt() == env.GetCurrentYear()
            && env.m_nMM >= period.mid(4, 2).toInt())
            bReadOnly = 1;
    }
    return true;
}

bool CKxbbDoc::LoadReportFromTables()
{
    // A sub-report number alone decides what is opened. Edit mode 3 selects the fourth part of
    // each cell text, where sub-report values are kept; a master starts in mode 0.
    bSubReport = sSubNo.isEmpty() ? 0 : 1;
    nEditMode = bSubReport ? 3 : 0;
    if (!sheet.LoadFromTables(nullptr, nNo, sSubNo, false, Db())) {
        KxMessageBox(QString::fromUtf8("无法读出该报表！"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The answer goes through a local, so a refused password leaves bReadOnly as the caller set
    // it.
    int answer = bReadOnly;
    if (!AskReportPasswords(sheet, bReadOnly != 0, &answer))
        return false;
    bReadOnly = answer;
    ResetEditState();
    return true;
}

bool CKxbbDoc::LoadReportFromFiles(const QString& path)
{
    // The suffix is compared in upper case, so "vrk" and "VRK" both open as a master.
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("VRK")) {
        strMasterPath = path;
        bSubReport = 0;
        nEditMode = 0;
        // A master path without a file behind it counts as success: the report starts empty and
        // the first save creates the file under that name.
        if (!QFileInfo::exists(path)) {
            ResetReportState();
            return true;
        }
    } else if (ext == QLatin1String("BSJ")) {
        // A sub-report file holds values only, so it cannot be shown without the master that gives
        // its format.
        strMasterPath = CReportHelper::FindMasterFile(path);
        strSubPath = path;
        if (strMasterPath.isEmpty()) {
            KxMessageBox(path + QString::fromUtf8("\n\n无母表文件!"), MB_OK);
            return false;
        }
        bSubReport = 1;
        nEditMode = 3;
    } else {
        KxMessageBox(path + QString::fromUtf8("\n\n该文件名无效!"), MB_OK);
        return false;
    }
    // This has to come before the first read. Otherwise a master of the new size could be combined
    // with a sub-report file that still has the old one, or the reverse.
    if (!FinishInterruptedReportSave(strMasterPath)) {
        KxMessageBox(strMasterPath + QString::fromUtf8("\n\n无法完成上次中断的存盘！"), MB_OK | MB_ICONERROR);
        return false;
    }
    QString error;
    // The first read serves only the password check; the sheet itself is filled by a second read
    // once the password is accepted.
    CKxbbData header;
    if (!header.LoadFromFile(strMasterPath, true, &error)) {
        if (!error.isEmpty())
            KxMessageBox(error, MB_OK);
        return false;
    }
    // The requested mode picks the password. Unlike AskReportPasswords, this path makes no offer
    // to continue read-only when the modify password is refused.
    const QString& stored = bReadOnly ? header.sReadPsd : header.sWritePsd;
    if (!stored.isEmpty()
        && !KxReportPrompts().AskPassword(strMasterPath, stored,
                                          QString::fromUtf8("“%1”有密码保护").arg(strMasterPath)))
        return false;
    if (!sheet.LoadFromFile(strMasterPath, false, &error)) {
        if (!error.isEmpty())
            KxMessageBox(error, MB_OK);
        return false;
    }
    ResetEditState();
    if (!bSubReport)
        return true;
    // A sub-report that has no file yet opens with the master's content alone; saving writes the
    // file.
    if (!QFileInfo::exists(strSubPath))
        return true;
    CKxbbData values;
    if (!values.LoadFromFile(strSubPath, false, &error)) {
        if (!error.isEmpty())
            KxMessageBox(error, MB_OK);
        return false;
    }
    if (values.nColNum != sheet.nColNum || values.nRowNum != sheet.nRowNum) {
        const QString text = strMasterPath + FormatString(":%d栏,%d行\n", sheet.nColNum, sheet.nRowNum) + strSubPath
                             + FormatString(":%d栏,%d行\n\n", values.nColNum, values.nRowNum)
                             + QString::fromUtf8("该表和母表的栏、行数目不相等,打开吗?");
        // Any answer except Yes, including No, gives up the opening.
        if (KxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
            return false;
    }
    // Only the area both grids share is merged. With values of 5 columns by 10 rows and a master
    // of 4 by 12, 4 columns and 10 rows are taken over and the rest of the master stays as it was.
    for (int r = 0; r < qMin(values.nRowNum, sheet.nRowNum); ++r)
        for (int c = 0; c < qMin(values.nColNum, sheet.nColNum); ++c) {
            // Each grid computes its own index, because the same column and row fall on different
            // positions when the widths differ.
            const int n = sheet.CellIndex(c, r);
            sheet.arrCellText[n] =
                CKxbbData::MergeCellPart(sheet.arrCellText.at(n), values.arrCellText.value(values.CellIndex(c, r)), 3);
        }
    return true;
}

// An empty stored password passes without a question. If the modify password is refused, the user
// may go on read-only, but then the read password must pass as well. A null readOnlyAnswer rules
// out that fallback. The value in readOnlyAnswer counts only when the result is true, since it may
// already be 1 when the read password fails.
bool AskReportPasswords(const CKxbbData& sheet, bool read, int* readOnlyAnswer)
{
    if (readOnlyAnswer)
        *readOnlyAnswer = read ? 1 : 0;
    IKxReportPrompts& prompts = KxReportPrompts();
    if (read)
        return sheet.sReadPsd.isEmpty() || prompts.AskPassword(sheet.sNa, sheet.sReadPsd);
    if (sheet.sWritePsd.isEmpty() || prompts.AskPassword(sheet.sNa, sheet.sWritePsd))
        return true;
    if (!readOnlyAnswer)
        return false;
    if (KxMessageBox(QString::fromUtf8("你想以只读方式打开此报表吗？"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    *readOnlyAnswer = 1;
    return sheet.sReadPsd.isEmpty() || prompts.AskPassword(sheet.sNa, sheet.sReadPsd);
}

// ----- Title and state -----------------------------------------------------------------------------

void CKxbbDoc::SetPathName(const QString& path)
{
    QString title;
    // In table mode the path argument is ignored and the title is built from number, name and
    // sub-report: number 12, name "A" and sub-report "3" give "(12)A\3".
    if (bInDataFile) {
        if (nNo < 0)
            title = QString::fromUtf8("新报表");
        else if (!sSubNo.isEmpty())
            title = FormatString("(%d)%s\\%s", nNo, sheet.sNa, sSubNo);
        else
            title = FormatString("(%d)%s", nNo, sheet.sNa);
        m_strPathName = title;
    } else {
        // The document's own paths win over the argument, so calls without an argument after a
        // save still find the right file name.
        const QString file = bSubReport && !strSubPath.isEmpty() ? strSubPath
                             : !strMasterPath.isEmpty()           ? strMasterPath
                                                                  : path;
        m_strPathName = file;
        title = file.isEmpty() ? QString::fromUtf8("新报表文件") : QFileInfo(file).fileName();
    }
    // A measured length of 30 stays whole; from 31 on, the title is cut to 28 and three dots
    // follow. m_strPathName, set above, keeps the full text.
    if (GbkLength(title) > 30)
        title = GbkLeft(title, 28) + QStringLiteral("...");
    m_strTitle = title;
}

void CKxbbDoc::SetSaveFormat(bool inDataFile)
{
    bInDataFile = inDataFile ? 1 : 0;
    SetPathName();
}

// An empty grid or a read-only document is never modified. After that, a report that has no number
// or file yet counts as modified even without an edit, so closing it brings up the question.
bool CKxbbDoc::IsModified() const
{
    if (sheet.nRowNum <= 0 || sheet.nColNum <= 0 || bReadOnly)
        return false;
    if (bInDataFile ? nNo < 0 : strMasterPath.isEmpty())
        return true;
    if (!m_structureLog.isEmpty())
        return true;
    // The test is for non-zero, not for positive. Saving sets the counters to 0 but keeps the undo
    // list, so undoing an edit after a save gives -1, and the document does differ from what was
    // stored.
    for (int c : arrChangeCount)
        if (c != 0)
            return true;
    return false;
}

// True means the caller may go on and discard the document. No gives true without saving, Cancel
// gives false, and Yes passes on the result of the save, so a failed save keeps the document open.
bool CKxbbDoc::SaveModified()
{
    if (!IsModified())
        return true;
    QString text;
    const bool structure = !m_structureLog.isEmpty();
    if (bInDataFile) {
        if (nNo < 0)
            text = QString::fromUtf8("新建报表存盘吗？");
        else
            text = FormatString(structure ? "当前报表：\n\n  (%d)%s%s\n\n    的行栏数已被改变，存盘吗？"
                                          : "当前报表：\n\n  (%d)%s%s\n\n    已被改变，存盘吗？",
                                nNo, sheet.sNa, SubSuffix(sSubNo));
    } else if (strMasterPath.isEmpty()) {
        text = QString::fromUtf8("新建报表存盘吗？");
    } else if (structure) {
        text = FormatString("当前报表：\n\n  %s\n\n    的行栏数已被改变，存盘吗？", strMasterPath);
    } else if (bSubReport) {
        text = FormatString("当前报表：\n\n  %s\n  %s\n\n    已被改变，存盘吗？", strMasterPath, strSubPath);
    } else {
        text = FormatString("当前报表：\n\n  %s\n\n    已被改变，存盘吗？", strMasterPath);
    }
    const int answer = KxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        return DoFileSave();
    return true;
}

bool CKxbbDoc::DoFileSave()
{
    if (bInDataFile) {
        bool ok = false;
        // A number that no longer has a row in bbInfo is saved as a new report through the dialog.
        // For a negative number the query is skipped, and ok is not looked at.
        const int count =
            nNo < 0 ? 0 : Db()->QueryInt(QStringLiteral("Select Count(*) From bbInfo Where nNo=?"), QString(), KxBind(QVariantList{nNo}), &ok);
        if (nNo >= 0 && !ok)
            return false;
        return SaveReport(QString(), count >= 1 ? nNo : -1, true);
    }
    // An existing master file that cannot be written leads to an empty path, which makes
    // SaveReport ask for another file.
    if (!bSubReport && !strMasterPath.isEmpty() && QFileInfo::exists(strMasterPath)
        && !QFileInfo(strMasterPath).isWritable())
        return SaveReport(QString(), -1, true);
    return SaveReport(strMasterPath, -1, true);
}

// ----- Saving ----------------------------------------------------------------------------------

void CKxbbDoc::AfterSave()
{
    // Call this only after a save has succeeded: it clears the counters and the structure log,
    // which are the only record of what still has to be written.
    savedSheet = sheet;
    savedSheet.varList = sheet.varList;
    // From now on SaveToTables may compare with savedSheet instead of treating the report as new.
    bSavedBefore = 1;
    arrChangeCount.fill(0);
    m_structureLog.clear();
    SetPathName();
}

// An empty path asks for a file and a negative number opens the save dialog. A path that is given
// only means that no question is needed: the files written are those in strMasterPath and
// strSubPath.
bool CKxbbDoc::SaveReport(const QString& path, int number, bool replace)
{
    Q_UNUSED(replace);
    // Nothing is written for a read-only document; the result is true for files and false for
    // tables.
    if (bReadOnly)
        return !bInDataFile;
    // The rights are checked here as well as by the window that offers the command.
    QString reason;
    // The right "03" also covers the saving of a sub-report, so "04" alone is not decisive there.
    if (!RequireRight(kReportModule, QString::fromLatin1(bSubReport ? "04" : "03"), &reason)
        && !(bSubReport && HasReportRight("03"))) {
        KxMessageBox(reason.isEmpty() ? QString::fromUtf8("你没有报表格式操作权！") : reason, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!bInDataFile) {
        if (path.isEmpty()) {
            const QString chosen = KxReportPrompts().AskSaveReportFile(sheet.sNa);
            if (chosen.isEmpty())
                return false;
            // A newly chosen file is written as a master, so the document leaves sub-report mode
            // before the save.
            strMasterPath = chosen;
            nEditMode = 0;
            bSubReport = 0;
        } else if (!m_structureLog.isEmpty()) {
            return SaveWithStructureChanges();
        }
        if (!SaveReportToFiles(true))
            return false;
        AfterSave();
        return true;
    }

    // The dialog below may replace number, sub-report and name; these copies put them back if the
    // save fails.
    const int oldNo = nNo;
    const QString oldSub = sSubNo;
    const QString oldName = sheet.sNa;
    // Only a report already stored can have sub-reports of the old size, so a new one takes the
    // ordinary route even with a filled log.
    if (number >= 0 && !m_structureLog.isEmpty())
        return SaveWithStructureChanges();
    if (number >= 0) {
        nNo = number;
    } else {
        CReportCatalogueEntry master, sub;
        if (!KxReportPrompts().RunSaveDialog(bSubReport ? 1 : 0, -1, QString(), master, sub))
            return false;
        bool ok = false;
        if (Db()->QueryInt(QStringLiteral("Select Count(*) From bbInfo Where nNo=?"), QString(), KxBind(QVariantList{master.nNo}), &ok) > 0
            || !ok) {
            // A new report never takes the place of one that is there.
            if (ok)
                KxMessageBox(QString::fromUtf8("该报表已存在！"), MB_OK | MB_ICONERROR);
            return false;
        }
        sheet.sNa = master.sNa;
        nNo = master.nNo;
        if (bSubReport) {
            sSubNo = sub.sSubNo;
            if (!sub.sNa.isEmpty())
                sheet.strCaption = sub.sNa;
        }
        // savedSheet does not describe anything stored under the new number, so the comparison is
        // switched off and the save does not rely on it.
        bSavedBefore = 0;
    }
    if (!SaveToTables(bSavedBefore != 0)) {
        KxMessageBox(QString::fromUtf8("报表存盘失败，报表未作改变！"), MB_OK | MB_ICONERROR);
        if (number < 0) {
            nNo = oldNo;
            sSubNo = oldSub;
            sheet.sNa = oldName;
        }
        return false;
    }
    const QString note = FormatString("%s：%d", number >= 0 ? "保存" : "新增", nNo) + SubSuffix(sSubNo);
    CKxLogTask(kReportModule, number >= 0 ? 1 : 0, note);
    AfterSave();
    return true;
}

// Saves a copy, so a failure at any step leaves the document's own sheet as it was. The conditions
// run in order: the transaction must be active, then the data is written, then it is committed.
bool CKxbbDoc::SaveToTables(bool compare)
{
    CKxDatabase* db = Db();
    CKxTransaction tx(db);
    CKxbbData toSave = sheet;
    toSave.varList = sheet.varList;
    if (!tx.IsActive() || !toSave.SaveChangedToTables(nullptr, savedSheet, compare, nNo, sSubNo, db) || !tx.Commit())
        return false;
    // The stored form (hashed passwords) is what the document keeps from now on.
    sheet.sWritePsd = toSave.sWritePsd;
    sheet.sReadPsd = toSave.sReadPsd;
    return true;
}

// Returns true when the save is blocked, after naming the documents in the way. Another window on
// the same report would still hold the old grid after the sub-reports have been converted.
bool CKxbbDoc::CheckOtherOpenCopies() const
{
    QStringList names;
    for (const CKxbbDoc* other : KxOpenReportDocuments()) {
        if (other == this || other->bInDataFile != bInDataFile)
            continue;
        // The number -1 marks a report not yet stored, so two new reports do not block each other.
        if (bInDataFile && nNo != -1 && other->nNo == nNo)
            names << (other->sSubNo.isEmpty()
                          ? FormatString("(%d)%s", other->nNo, other->sheet.sNa)
                          : FormatString("(%d)%s/%s", other->nNo, other->sheet.sNa, other->sSubNo));
        else if (!bInDataFile && !strMasterPath.isEmpty() && other->strMasterPath == strMasterPath)
            names << (other->bSubReport ? other->strSubPath : other->strMasterPath);
    }
    if (names.isEmpty())
        return false;
    QString text = QString::fromUtf8("    请关闭下列已打开的报表后，\n才可以将当前的报表存盘！\n");
    for (const QString& n : names)
        text += QStringLiteral("\n    ") + n;
    KxMessageBox(text, MB_OK | MB_ICONERROR);
    return true;
}

// Replays the logged changes on a grid of the old size, in the order they were made. Negative
// counts delete. On failure the target can be left partly changed, so callers pass a local copy
// and drop it.
bool CKxbbDoc::ApplyStructureChanges(const QString& text, CKxbbData& target, bool showError) const
{
    int error = 0;
    for (const auto& entry : m_structureLog) {
        const int c = entry[0], r = entry[1];
        int e = entry[2], f = entry[3];
        // One entry either inserts or deletes; mixed signs would make the sum tested below
        // meaningless.
        if ((e > 0 && f < 0) || (e < 0 && f > 0)) {
            error = -2;
            break;
        }
        if (c < 0 || r < 0) {
            error = -3;
            break;
        }
        const bool deletion = e + f < 0;
        if (deletion) {
            e = -e;
            f = -f;
        }
        // Inserting at a position equal to the count is allowed and appends at the end.
        if (c > target.nColNum || r > target.nRowNum || (deletion && c == target.nColNum && r == target.nRowNum)) {
            error = -3;
            break;
        }
        if (deletion && (c + e > target.nColNum || r + f > target.nRowNum)) {
            error = -4;
            break;
        }
        // Positions below are computed for a full grid, so a shorter list is padded first;
        // otherwise an insert could fall behind its end.
        while (target.arrCellText.size() < target.CellCount())
            target.arrCellText.append(QString());
        // Rows come first, with the old width; the column step then widens the new rows too. On 4
        // columns by 5 rows, the entry {1, 2, 1, 1} inserts 4 cells at 8, then one cell in each of
        // 6 rows, giving 5 by 6 with 30 cells.
        if (f > 0) {
            const int at = r * target.nColNum;
            const int n = f * target.nColNum;
            if (deletion) {
                target.arrCellText.remove(at, n);
                target.nRowNum -= f;
            } else {
                target.arrCellText.insert(at, n, QString());
                target.nRowNum += f;
            }
        }
        if (e > 0) {
            // The new width is set before the loop because the rows already handled have it.
            // Inserting 2 columns at column 1 of a 4-column grid works at 1 in the first row and
            // at 1 * 6 + 1 = 7 in the second.
            target.nColNum += deletion ? -e : e;
            for (int i = 0; i < target.nRowNum; ++i) {
                const int at = i * target.nColNum + c;
                if (deletion)
                    target.arrCellText.remove(at, e);
                else
                    target.arrCellText.insert(at, e, QString());
            }
        }
    }
    // The replay has to end at the size the document has now; a size change that was never logged
    // shows up here.
    if (!error && (target.nRowNum != sheet.nRowNum || target.nColNum != sheet.nColNum))
        error = -5;
    if (!error)
        return true;
    if (showError) {
        const char* messages[] = {"\n\n无法读出该表的数据！", "\n\n行栏增减数目不合理，修改失败！",
                                  "\n\n行、栏起始坐标不合理，修改失败！", "\n\n删除区域过大，修改失败！",
                                  "\n\n该表和母表的栏、行数目不相等，修改失败！"};
        // The codes count down from -1, so -2 picks the second message and -5 the fifth.
        KxMessageBox(text + QString::fromUtf8(messages[-error - 1]), MB_OK | MB_ICONERROR);
    }
    return false;
}

// Runs inside the caller's transaction and before the new master is written: the stored master
// supplies the old grid, and the log must start from that size.
bool CKxbbDoc::ConvertStoredSubReports(CKxDatabase* db) const
{
    bool ok = false;
    // The master and every stored sub-report of every unit change in the same save.
    CKxbbData old;
    if (!old.LoadFromTables(nullptr, nNo, QString(), false, db))
        return false;
    QStringList c[2];
    // The two columns form pairs: c[0] holds the sub-report number and c[1] the unit at the same
    // index.
    db->QueryStringColumns(QStringLiteral("Select Distinct rtrim(sSubNo),rtrim(HDO) From bbInfo6 Where nNo=?"),
                           QString(), KxBind(QVariantList{nNo}), c, 2, &ok);
    if (!ok)
        return false;
    for (int i = 0; i < c[0].size(); ++i) {
        // Each pass starts from a fresh copy, so values and size changes of one sub-report do not
        // carry over to the next.
        CKxbbData values = old;
        const QString unit = c[1].at(i);
        if (!values.LoadSubValues(&unit, nNo, c[0].at(i), true, db))
            return false;
        if (!ApplyStructureChanges(FormatString("(%d)%s\\%s", nNo, sheet.sNa, c[0].at(i)), values))
            return false;
        if (!values.SaveSubValues(&unit, nNo, c[0].at(i), true, db))
            return false;
    }
    return true;
}

// Saves a report whose rows or columns have changed, together with its sub-reports. Tables rely on
// one transaction; files rely on temporary copies and a journal. Either way the document takes
// over the stored passwords and calls AfterSave only at the very end.
bool CKxbbDoc::SaveWithStructureChanges()
{
    CKxDatabase* db = Db();
    if (bInDataFile) {
        bool ok = false;
        const bool hasSubs = CReportCatalogueEntry::HasSubReportValues(nNo, db, &ok);
        if (!ok)
            return false;
        if (hasSubs && CheckOtherOpenCopies())
            return false;
        CKxBusyCursor busy;
        CKxTransaction tx(db);
        CKxbbData toSave = sheet;
        toSave.varList = sheet.varList;
        // All steps share one exit, so a failure in any of them meets the same rollback.
        // Sub-reports are converted before the master is stored.
        auto convertAndSave = [&]() {
            if (!tx.IsActive())
                return false;
            if (hasSubs && !ConvertStoredSubReports(db))
                return false;
            return toSave.SaveAllToTables(nullptr, nNo, sSubNo, false, db) && tx.Commit();
        };
        if (!convertAndSave()) {
            // Rolling back before the message appears keeps the transaction from staying open
            // while the box waits for an answer.
            tx.Rollback();
            KxMessageBox(QString::fromUtf8("报表存盘失败，报表未作改变！"), MB_OK | MB_ICONERROR);
            return false;
        }
        sheet.sWritePsd = toSave.sWritePsd;
        sheet.sReadPsd = toSave.sReadPsd;
        CKxLogTask(kReportModule, 1, FormatString("保存：%d", nNo) + SubSuffix(sSubNo));
        AfterSave();
        return true;
    }

    // Files: every sub-report file is converted in memory, written under a temporary name
    // beside itself, and only when all of them and the master are written do they replace
    // the old files.
    if (CReportHelper::HasSubReportFiles(strMasterPath) && CheckOtherOpenCopies())
        return false;
    QStringList files;
    const QFileInfo master(strMasterPath);
    // For "/d/a.VRK" this is "/d/a": the sub-report may be "/d/a.BSJ" beside the master, or any
    // matching file below the directory "/d/a".
    const QString base = master.absolutePath() + QLatin1Char('/') + master.completeBaseName();
    for (const QString& ext : {QStringLiteral(".BSJ"), QStringLiteral(".bsj")})
        if (QFileInfo::exists(base + ext) && !files.contains(base + ext))
            files << base + ext;
    if (QFileInfo(base).isDir()) {
        QDirIterator it(base, {QStringLiteral("*.BSJ"), QStringLiteral("*.bsj")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // Everything is converted into bytes first, so a file that cannot be read or converted ends
    // the save before anything on disk has changed.
    QList<std::pair<QString, QByteArray>> writes;
    for (const QString& file : files) {
        if (bSubReport && file == strSubPath)
            continue; // written from the document itself
        CKxbbData values;
        QString error;
        if (!values.LoadFromFile(file, false, &error)) {
            KxMessageBox(file + QString::fromUtf8("\n\n无法读出该表的数据！"), MB_OK | MB_ICONERROR);
            return false;
        }
        if (!ApplyStructureChanges(file, values))
            return false;
        writes.append({file, values.WriteValuesBytes()});
    }
    if (bSubReport) {
        CKxbbData values;
        values.nRowNum = sheet.nRowNum;
        values.nColNum = sheet.nColNum;
        // Only the fourth part of a cell, index 3, belongs to the sub-report file; the first three
        // belong to the master.
        for (const QString& text : sheet.arrCellText)
            values.arrCellText.append(GetDelimitedField(text, 3, CKxbbData::kPartSeparator));
        writes.append({strSubPath, values.WriteValuesBytes()});
    }
    CKxbbData masterSheet = sheet;
    masterSheet.varList = sheet.varList;
    // With four parts a, b, c and d, the master keeps a, b and c. A text with fewer than three
    // separators has no sub-report value and stays as it is.
    for (QString& text : masterSheet.arrCellText)
        if (text.count(CKxbbData::kPartSeparator) >= 3)
            text = text.section(CKxbbData::kPartSeparator, 0, 2);
    // The hashing is done on the copy; the document takes over the result only after the files
    // have been replaced.
    if (!masterSheet.HashPlainPasswords())
        return false;
    writes.append({strMasterPath, masterSheet.WriteReportBytes()});
    QStringList temps;
    auto dropTemps = [&temps]() {
        for (const QString& t : temps)
            QFile::remove(t);
    };
    for (const auto& [file, bytes] : writes) {
        const QString temp = file + QStringLiteral(".part~");
        QFile out(temp);
        // Noted before the file is opened, so a file that fails halfway is removed as well.
        temps << temp;
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush()) {
            dropTemps();
            KxMessageBox(QString::fromUtf8("文件“%1”存盘失败！").arg(file), MB_OK | MB_ICONERROR);
            return false;
        }
    }
    // The list of files to replace is written last: once it is there the save is complete on
    // disk, and an interrupted replacing is finished by the next opening.
    QSaveFile journal(SaveJournalPath(strMasterPath));
    QByteArray list;
    // One UTF-8 path per line, the form FinishInterruptedReportSave reads. The paths are the
    // targets; the temporary suffix is added there.
    for (const auto& write : writes)
        list += write.first.toUtf8() + '\n';
    // QSaveFile puts the journal in place only at commit, so a half-written list never appears
    // under its name. Up to this point the temporary files may still be dropped.
    if (!journal.open(QIODevice::WriteOnly) || journal.write(list) != list.size() || !journal.commit()) {
        dropTemps();
        KxMessageBox(QString::fromUtf8("文件“%1”存盘失败！").arg(strMasterPath), MB_OK | MB_ICONERROR);
        return false;
    }
    // The temporary files must stay if this fails. The journal names their targets, and a missing
    // temporary file is taken as already moved in, so deleting one would silently lose its new
    // content.
    if (!FinishInterruptedReportSave(strMasterPath)) {
        KxMessageBox(QString::fromUtf8("文件“%1”存盘失败！").arg(strMasterPath), MB_OK | MB_ICONERROR);
        return false;
    }
    sheet.sWritePsd = masterSheet.sWritePsd;
    sheet.sReadPsd = masterSheet.sReadPsd;
    AfterSave();
    return true;
}

// Writes files when the grid size has not changed since the last save, or when a new file was
// chosen. For a sub-report the values go to their own file, and alsoMaster decides whether the
// format is written too.
bool CKxbbDoc::SaveReportToFiles(bool alsoMaster)
{
    if (bReadOnly)
        return true;
    QString error;
    if (bSubReport) {
        CKxbbData values;
        values.nRowNum = sheet.nRowNum;
        values.nColNum = sheet.nColNum;
        for (const QString& text : sheet.arrCellText)
            values.arrCellText.append(GetDelimitedField(text, 3, CKxbbData::kPartSeparator));
        if (!values.SaveToFile(strSubPath, &error)) {
            KxMessageBox(error, MB_OK | MB_ICONERROR);
            return false;
        }
    }
    if (!bSubReport || alsoMaster) {
        CKxbbData master = sheet;
        master.varList = sheet.varList;
        for (QString& text : master.arrCellText)
            if (text.count(CKxbbData::kPartSeparator) >= 3)
                text = text.section(CKxbbData::kPartSeparator, 0, 2);
        if (!master.HashPlainPasswords() || !master.SaveToFile(strMasterPath, &error)) {
            // An empty error text means the failure came without an explanation, so no empty box
            // is shown.
            if (!error.isEmpty())
                KxMessageBox(error, MB_OK | MB_ICONERROR);
            return false;
        }
        sheet.sWritePsd = master.sWritePsd;
        sheet.sReadPsd = master.sReadPsd;
    }
    return true;
}

bool CKxbbDoc::Export()
{
    if (sheet.nRowNum <= 0 || sheet.nColNum <= 0 || !HasModuleRight(0, QStringLiteral("12")))
        return false;
    const QString name = sheet.sNa.isEmpty() ? QString::fromUtf8("岚衡泰报表") : sheet.sNa;
    // The path goes in as a suggested name and comes back as the chosen file. Type 1 exports to
    // Excel, any other type to text.
    QString path = name;
    int type = 0;
    if (!KxReportPrompts().AskExportFile(path, type))
        return false;
    CKxBusyCursor busy;
    QString error;
    const bool written =
        type == 1 ? sheet.ExportExcel(path, nEditMode, &error) : sheet.ExportText(path, nEditMode, &error);
    if (!written) {
        KxMessageBox(error, MB_OK | MB_ICONERROR);
        return false;
    }
    CKxLogTask(0, 29, FormatString("“%s”导出：“%s”", name, path));
    return true;
}

// ----- What the view uses ------------------------------------------------------------------

CKxbbDoc::CellLayout CKxbbDoc::GetCellLayout(int col, int row) const
{
    // Line styles and colours are stored per grid corner, so neighbours share them: entry 2 of a
    // cell is entry 0 of the cell to its right, and entry 3 is entry 1 of the cell below. Cell (2,
    // 3) takes those two from corners (3, 3) and (2, 4).
    CellLayout layout;
    const CKxbbData& s = sheet;
    // value() lets arrays shorter than the grid pass: a missing corner gives style 1 for both
    // lines.
    auto vertex = [&s](int c, int r) { return s.arrLineStyle.value(s.VertexIndex(c, r), KxIntPair{1, 1}); };
    auto colour = [&s](int c, int r) { return s.arrLineColor.value(s.VertexIndex(c, r)); };
    layout.styles[0] = vertex(col, row).a;
    layout.styles[1] = vertex(col, row).b;
    layout.styles[2] = vertex(col + 1, row).a;
    layout.styles[3] = vertex(col, row + 1).b;
    layout.colours[0] = colour(col, row).a;
    layout.colours[1] = colour(col, row).b;
    layout.colours[2] = colour(col + 1, row).a;
    layout.colours[3] = colour(col, row + 1).b;
    const int n = s.CellIndex(col, row);
    layout.background = s.arrBkColor.value(n, 0xFFFFFF);
    layout.align = s.arrAlign.value(n);
    layout.spanStart = s.arrSpanStart.value(n);
    layout.spanEnd = s.arrSpanEnd.value(n);
    return layout;
}

// A negative mode stands for the current one. Modes 0 to 2 need "03" and mode 3 needs "04", so a
// user with "03" alone can open a sub-report writable and still find its values locked. Modes
// above 3 are locked for everyone.
bool CKxbbDoc::IsEditLocked(int mode) const
{
    if (bReadOnly)
        return true;
    if (mode < 0)
        mode = nEditMode;
    if (mode < 0)
        return true;
    if (mode <= 2)
        return !HasReportRight("03");
    if (mode == 3)
        return !HasReportRight("04");
    return true;
}

QString CKxbbDoc::GetCellText(int col, int row, int part) const
{
    const QString text = sheet.arrCellText.value(sheet.CellIndex(col, row));
    const QString part0 = CKxbbData::GetPart(text, 0);
    if (part <= 0)
        return part0;
    // A part the text does not have counts as empty: with one separator there are parts 0 and 1,
    // so asking for part 3 passes on an empty text.
    return CKxbbData::PrefixLeadingCodes(part0,
                                         text.count(CKxbbData::kPartSeparator) >= part ? CKxbbData::GetPart(text, part)
                                                                                       : QString());
}

QString CKxbbDoc::GetDisplayText(int col, int row, bool display, bool formatNumbers) const
{
    if (!sheet.IsCell(col, row))
        return QString();
    const int n = sheet.CellIndex(col, row);
    const QString shown = CKxbbData::GetShownText(sheet.arrCellText.value(n), nEditMode, display);
    const KxIntPair format = sheet.arrNumFormat.value(n, KxIntPair{2, 2});
    // A negative first format value means the cell is shown unformatted; a cell without an entry
    // uses {2, 2}.
    if (!formatNumbers || format.a < 0)
        return shown;
    // StripTextCodes works on its argument, so it gets a copy. Its result is the offset where the
    // visible text begins: with an offset of 2, the first two characters are kept and only the
    // rest is formatted as a number.
    QString copy = shown;
    int count = 0;
    const int start = StripTextCodes(copy, count);
    const QString visible = shown.mid(start);
    // --- report window editing ---: an empty cell shows nothing, not a zero.
    if (visible.trimmed().isEmpty() || !IsNumberText(visible.trimmed()))
        return shown;
    return shown.left(start) + FormatNumber(TextToDouble(visible.trimmed()), 0, format.a, format.b);
}

void CKxbbDoc::SetCellText(int col, int row, const QString& text)
{
    if (!sheet.IsCell(col, row))
        return;
    // The text list may be shorter than the grid, and writing through an index needs the entry to
    // exist.
    sheet.ResizeArrays();
    const int n = sheet.CellIndex(col, row);
    // Only the part for the current edit mode is replaced. The change is not counted here; that
    // happens in AddUndoRecord.
    sheet.arrCellText[n] = CKxbbData::MergeCellPart(sheet.arrCellText.at(n), text, nEditMode);
}

void CKxbbDoc::AddUndoRecord(const CUndoRecord& input, bool takePosition, bool toUndo, bool clearRedo)
{
    // --- report window editing ---
    CUndoRecord record = input;
    // A fresh edit makes the redo steps invalid. With clearRedo false they survive a record that
    // is put back on the undo list.
    if (toUndo && clearRedo) {
        m_redo.clear();
        m_redoSheets.clear();
    }
    if (takePosition) {
        record.values[1] = sheet.nCurCol;
        record.values[2] = sheet.nCurRow;
        record.values[3] = sheet.nCaret;
    }
    record.values[4] = nEditMode;
    // The undo list holds 20 records. Kind 10 has its sheet in a separate list, so both first
    // entries go together; otherwise later records would meet the wrong sheet.
    if (toUndo && m_undo.size() >= 20) {
        if (m_undo.first().Kind() == 10 && !m_undoSheets.isEmpty())
            m_undoSheets.removeFirst();
        m_undo.removeFirst();
    }
    (toUndo ? m_undo : m_redo).append(record);
    const int kind = record.Kind();
    if (kind == 10 || bReadOnly)
        return;
    // A record for the undo list adds one and a record for the redo list takes one away, so an
    // edit and its undoing cancel out in IsModified.
    const int step = toUndo ? 1 : -1;
    auto adjust = [this, step](int i) {
        if (i >= 0 && i < 10)
            arrChangeCount[size_t(i)] += step;
    };
    // These kinds go on to the last branch below as well. Kind 0 in mode 0 counts in slots 0 and 3
    // here and in slot 1 there.
    if (kind >= 0 && kind <= 2) {
        adjust(record.Mode());
        if (record.Mode() == 0)
            adjust(3);
    }
    if (kind == 102) {
        adjust(1);
        adjust(bSubReport ? 3 : 0);
    } else if (kind == 103) {
        adjust(2);
    } else {
        // Kind 7 counts in slot 8. A kind that leads outside slots 0 to 9 is ignored by adjust.
        adjust(kind + 1);
    }
}

// Negative counts record a deletion. The order of the entries matters, because each position
// refers to the grid as the entries before it left it.
void CKxbbDoc::AddStructureChange(int col, int row, int cols, int rows)
{
    m_structureLog.append({col, row, cols, rows});
}

// A missing value leaves that password alone. An empty one where none is stored is not a change.
// The return value tells whether anything was altered.
bool CKxbbDoc::ApplyPasswords(const std::optional<QString>& write, const std::optional<QString>& read)
{
    bool changed = false;
    for (auto [typed, stored] : {std::pair{&write, &sheet.sWritePsd}, std::pair{&read, &sheet.sReadPsd}}) {
        if (!*typed)
            continue;
        if ((*typed)->isEmpty() && stored->isEmpty())
            continue;
        *stored = CKxbbData::HashPassword(**typed);
        changed = true;
    }
    // A read-only password never stands without a modify password.
    if (sheet.sWritePsd.isEmpty() && !sheet.sReadPsd.isEmpty() && read && !read->isEmpty()) {
        // With no modify password stored and "r" typed for reading, "r" becomes the password for
        // both.
        sheet.sWritePsd = CKxbbData::HashPassword(*read);
        changed = true;
    }
    // No undo record is made here, so this counter is what makes IsModified notice the new
    // passwords.
    if (changed)
        ++arrChangeCount[8];
    return changed;
}

// ----- Opening and closing documents ---------------------------------------------------------

CKxbbDoc* OpenReportDocument(const QString& path, bool inDataFile, int no, const QString& subNo, bool readOnly)
{
    // If opening fails, the pointer deletes the document, and its destructor takes it off the list
    // of open reports.
    auto doc = std::make_unique<CKxbbDoc>();
    // These fields come before OnOpenDocument, which reads them to choose between tables and files
    // and to pick the password.
    doc->nNo = no;
    doc->bInDataFile = inDataFile ? 1 : 0;
    doc->sSubNo = subNo;
    // "a/b" becomes "a\b", so both spellings lead to the same sub-report number.
    doc->sSubNo.replace(QLatin1Char('/'), QLatin1Char('\\'));
    doc->bReadOnly = readOnly ? 1 : 0;
    const bool existing = inDataFile ? no >= 0 : !path.isEmpty();
    if (existing) {
        CKxBusyCursor busy;
        if (!doc->OnOpenDocument(path))
            return nullptr;
    } else if (!doc->OnNewDocument()) {
        return nullptr;
    }
    // From here on the document is freed by CloseReportDocument, not by the local pointer.
    CKxbbDoc* result = doc.release();
    KxReportPrompts().ShowDocument(result);
    return result;
}

namespace {

// One function-local object serves both the setter and the closing code; it is empty until a
// closer has been set.
std::function<void(CKxbbDoc*)>& ReportDocumentWindowCloser()
{
    static std::function<void(CKxbbDoc*)> closer;
    return closer;
}

} // namespace

void SetReportDocumentWindowCloser(std::function<void(CKxbbDoc*)> closer)
{
    ReportDocumentWindowCloser() = std::move(closer);
}

// False means the document is still open, because the user cancelled or the save failed. After
// true the pointer must not be used again. With ask false, unsaved changes are dropped without a
// question.
bool CloseReportDocument(CKxbbDoc* doc, bool ask)
{
    if (!doc)
        return true;
    if (ask && !doc->SaveModified())
        return false;
    // A view left on a deleted document would read it at its next paint or focus.
    if (const auto& closer = ReportDocumentWindowCloser())
        closer(doc);
    delete doc;
    return true;
}

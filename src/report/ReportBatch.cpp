// Batch calculation of sub-reports and their consolidation over accounting units, from the
// report catalogue; the sheet's whole-run calculation and the password questions they use.

#include "BbDataType.h"

#include "CaculateChild.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxbbData.h"
#include "KxbbDoc.h"
#include "ModuleBroadcasts.h"
#include "OperatingEnvironment.h"
#include "ReportCalc.h"
#include "ReportCatalogue.h"
#include "ReportFigures.h"
#include "ReportFunctions.h"
#include "ReportHelper.h"

namespace {

// Puts the application's current unit back whatever way a command ends.
class CRbUnitRestorer
{
public:
    // The unit code is read once, here, so the object has to be declared before a command's first
    // SetUnitCode; each return after that, also one from inside the unit loops, puts the code
    // back.
    CRbUnitRestorer() : m_strUnit(KxContext().GetUnitCode()) {}
    ~CRbUnitRestorer() { KxContext().SetUnitCode(m_strUnit); }
    CRbUnitRestorer(const CRbUnitRestorer&) = delete;
    CRbUnitRestorer& operator=(const CRbUnitRestorer&) = delete;

private:
    QString m_strUnit;
};

// Gives an empty name when the lookup finds no unit, so the text built from it shows the bare code
// in brackets.
QString RbUnitName(const QString& code)
{
    CKxTabArray found;
    if (CKxDw().LookupUnit(code, CKxTab::MATCH_KEY, &found, nullptr) < 1)
        return QString();
    return found[0].NameValue().trimmed();
}

// Codes are trimmed, so a blank code comes out as an empty string. The consolidation removes such
// entries from its lists, since an empty code stands there for the total over the units.
QStringList RbUnitCodes(const QString& code, int matchMode)
{
    CKxTabArray found;
    CKxDw().LookupUnit(code, matchMode, &found, nullptr);
    QStringList codes;
    for (int i = 0; i < found.GetSize(); ++i)
        codes << found[i].CodeValue().trimmed();
    return codes;
}

// What a batch command works on. An empty selectedSubNo means the sub-reports the catalogue lists
// for each report; otherwise just that one is handled.
struct RbBatchScope
{
    QList<CReportCatalogueEntry> reports;
    QString selectedSubNo;
    bool ok = false;
};

// The reports of the selected item and the question before a batch; FALSE when nothing is to
// be done. `words` holds the texts of the command.
bool RbAskBatchScope(int no, const QString& subNo, const char* none, const char* all, const char* oneReport,
                   const char* oneSub, RbBatchScope& scope)
{
    CKxDatabase* db = KxContext().GetDatabase();
    // A negative number stands for the whole catalogue: LoadList of kind 1 then supplies the
    // master reports.
    if (no < 0) {
        CReportCatalogueEntry::LoadList(1, scope.reports, db);
    } else {
        // The entry carries the number alone; name and srptNo stay unset because the batch loops
        // read nothing but nNo.
        CReportCatalogueEntry e;
        e.nNo = no;
        scope.reports << e;
        scope.selectedSubNo = subNo;
    }
    if (scope.reports.isEmpty()) {
        KxMessageBox(QString::fromUtf8(none), MB_OK | MB_ICONERROR);
        return false;
    }
    QString question;
    if (!scope.selectedSubNo.isEmpty())
        question = FormatString(oneSub, scope.reports.first().nNo, scope.selectedSubNo);
    else if (scope.reports.size() > 1)
        question = QString::fromUtf8(all);
    else
        question = FormatString(oneReport, scope.reports.first().nNo);
    // No and Cancel are treated alike: the command ends before anything has been calculated or
    // saved.
    return KxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
}

// A selected sub-report is returned as it stands, without a look into the catalogue. Otherwise
// kind 2 yields sub-reports of every depth, such as both "1" and "1\2", in the order the database
// returns them.
QStringList RbSubReportsOf(const RbBatchScope& scope, int no)
{
    if (!scope.selectedSubNo.isEmpty())
        return {scope.selectedSubNo};
    QList<CReportCatalogueEntry> subs;
    CReportCatalogueEntry::LoadList(2, subs, KxContext().GetDatabase(), no);
    QStringList numbers;
    for (const CReportCatalogueEntry& e : subs)
        numbers << e.sSubNo;
    return numbers;
}

} // namespace

// --- report formulas ---

int CBbDataType::CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments,
                                     QString& result, int& type)
{
    return CallReportFormulaFunction(calc, name, arguments, result, type);
}

void CBbDataType::AddOwnFormulaVariables(CFormulaVarList& list)
{
    AddReportFormulaVariables(list);
}

bool CBbDataType::AddFormulaVariables(CKxDatabase*, int)
{
    return true;
}

// --- calculation of a whole sheet ---

bool CKxbbData::CalculateAll(const QString& path)
{
    // Runs the fetch formulas of the whole sheet on a copy of its values and writes them back at
    // the end. The context's unit code has to be set beforehand, as the batch does for each unit.
    QString dataFile, subNo;
    int no = 0;
    const int kind = CReportHelper::ParseReportPath(path, dataFile, subNo, no);
    if (kind < 1)
        return false;
    // Part 3 holds the values of a sub-report and part 0 those of a master. The same part is read
    // at the start of the run and written at its end, so both uses must agree.
    const int part = kind == 3 || (kind == 1 && !subNo.isEmpty()) ? 3 : 0;
    CReportFigureRun figures;
    CReportCalculation run(*this, part, path);
    run.m_bBatchFormat = true;
    // The constructor has taken its areas from the sheet's selection; this replaces them with the
    // full sheet, whatever is selected.
    run.SetAreas({KxIntRect{0, 0, nColNum - 1, nRowNum - 1}});
    QString error;
    bool ready = run.Prepare(&error);
    while (run.HasCell()) {
        const int i = CellIndex(run.Column(), run.Row());
        // The count of refused cells is taken before the evaluation. If EvaluateCell fails and the
        // count has grown, the failure was a refusal and no question follows; if it is unchanged,
        // the user is asked.
        const int refused = int(run.m_refusedCells.size());
        // A refused figure asks nothing: its text stands in the cell and the end names it.
        if (!ready || (!run.EvaluateCell() && run.m_refusedCells.size() == refused)) {
            const QString unit = KxContext().GetUnitCode();
            QString text;
            if (!unit.isEmpty())
                text = FormatString("(%s)%s", unit, RbUnitName(unit));
            else if (KxTabState().Units().GetSize() > 0)
                text = QString::fromUtf8("汇总表");
            text += FormatString("，%s%d单元格出借！\n", GetColumnName(run.Column()), run.Row() + 1);
            text += FormatString("公式：%s\n", run.m_formulas.value(i));
            const QString reason = ready ? run.m_strHint : error;
            if (!reason.isEmpty())
                text += FormatString("错误：%s\n", reason);
            text += QString::fromUtf8("\n继续吗？");
            // Giving up here returns before SetFieldArray, so the figures calculated so far are
            // dropped and the sheet keeps its old values.
            if (KxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
                return false;
            // A calculator that is not ready is reported once, at the first cell, and not again
            // for the rest of the sheet.
            if (!ready)
                break;
        }
        if (!run.NextCell())
            break;
    }
    // Results reach the sheet in one step after the last pass; until then formulas read them from
    // the run's own value list.
    if (ready)
        SetFieldArray(run.m_values, part);
    if (!run.m_refusedCells.isEmpty())
        KxMessageBox(run.RefusedCellsText(), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

bool CKxbbData::AskPasswords(bool read, int* readOnlyAnswer) const
{
    return AskReportPasswords(*this, read, readOnlyAnswer);
}

// --- batch commands of the catalogue ---

bool CBbDataType::CalculateReports(QTreeWidgetItem* item)
{
    int no = -1;
    QString subNo;
    // Without a usable item path the number becomes -1, which RbAskBatchScope takes as the whole
    // catalogue.
    if (GetItemPath(item ? item : ItemOrSelected(nullptr), &no, &subNo) < 1)
        no = -1;
    return CalculateReportsFor(no, subNo);
}

bool CBbDataType::ConsolidateByUnit(QTreeWidgetItem* item)
{
    int no = -1;
    QString subNo;
    if (GetItemPath(item ? item : ItemOrSelected(nullptr), &no, &subNo) < 1)
        no = -1;
    return ConsolidateByUnitFor(no, subNo);
}

// Checks the right, collects the operator's units, asks once, then goes through report, sub-report
// and unit. Each combination is saved in a transaction of its own, so a stop halfway keeps what
// was saved before it.
bool CBbDataType::CalculateReportsFor(int no, const QString& subNo)
{
    if (!HasModuleRight(kReportModule, QStringLiteral("04"))) {
        KxMessageBox(QString::fromUtf8("你没有报表子表编辑、计算权！"), MB_OK | MB_ICONERROR);
        return false;
    }
    CKxDatabase* db = KxContext().GetDatabase();
    if (!db || !db->IsOpen())
        return false;
    CKxTabArray allowed;
    const int status = CKxDw().GetOperatorUnitRights(0, QString(), QString(), &allowed, nullptr);
    QStringList units;
    for (int i = 0; i < allowed.GetSize(); ++i)
        units << allowed[i].CodeValue().trimmed();
    // Status 2 is the right over all units, as the consolidation also demands it. Only then is the
    // empty code added, and it goes first, so the sheet without a unit is calculated before those
    // of the single units.
    if (status == 2)
        units.prepend(QString());
    if (units.isEmpty())
        return false;

    RbBatchScope scope;
    if (!RbAskBatchScope(no, subNo, "无报表可计算！", "你是要计算所有报表吗？", "你是要计算“表%d”的所有子表吗？",
                       "你是要计算“表%d\\%s”吗？", scope))
        return false;

    // Declared after the question and before the first SetUnitCode, so that the restored code is
    // the one the user had.
    CRbUnitRestorer restore;
    CKxBusyCursor busy;
    COperatingEnvironment& env = GetAppEnvironment();
    QStringList closed;
    int count = 0;
    bool stopped = false;
    for (const CReportCatalogueEntry& report : scope.reports) {
        if (stopped)
            break;
        const QStringList subs = RbSubReportsOf(scope, report.nNo);
        CKxbbData sheet;
        // A report without sub-reports, or whose master cannot be loaded, is passed over; the
        // batch goes on and does not count it.
        if (subs.isEmpty() || !sheet.LoadFromTables(nullptr, report.nNo, QString(), false, db))
            continue;
        // One sheet object serves every sub-report and unit of the report. Its master texts are
        // kept here and put back before each calculation, so that one unit's figures do not carry
        // over into the next.
        const QStringList master = sheet.arrCellText;
        bool first = true;
        for (const QString& sub : subs) {
            if (stopped)
                break;
            // A closed month's sub-report keeps its values.
            const QString period = CKxbbData::GetSubReportPeriod(db, report.nNo, sub);
            // The period begins with four digits of the year and two of the month. With the
            // current year 2024 and m_nMM 3, "202403" counts as closed and "202404" is calculated.
            if (!period.isEmpty() && period.left(4).toInt() == env.GetCurrentYear()
                && period.mid(4, 2).toInt() <= env.m_nMM) {
                closed << FormatString("表%d\\%s", report.nNo, sub);
                continue;
            }
            sheet.LoadSubName(report.nNo, sub, db);
            // CalculateAll takes this path apart again with ParseReportPath to find the report and
            // sub-report numbers, so the order database, report, sub-report must stay.
            const QString path = FormatString("%s\\%d\\%s", db->GetDatabaseName(), report.nNo, sub);
            for (const QString& unit : units) {
                KxContext().SetUnitCode(unit);
                if (!period.isEmpty()) {
                    // The other modules may object to a calculation for the period.
                    QString reply;
                    // Declining skips this unit alone for the sub-report; the other units and
                    // sub-reports are still calculated.
                    if (!CheckOperationInModules(15, unit + QLatin1Char('\n') + period, &reply)
                        && KxMessageBox(reply + QString::fromUtf8("\n\n还要执行报表计算吗？"),
                                        MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
                        continue;
                }
                sheet.arrCellText = master;
                // The password question comes once per report, right before its first real
                // calculation. Units skipped above leave the flag set, so a report with nothing to
                // calculate never asks.
                if (first && !sheet.AskPasswords(false)) {
                    stopped = true;
                    break;
                }
                first = false;
                if (!sheet.CalculateAll(path)) {
                    stopped = true;
                    break;
                }
                CKxTransaction tx(db);
                // The conditions run from left to right: values are saved only in an active
                // transaction and committed only after a successful save. A failure ends the whole
                // batch.
                if (!tx.IsActive() || !sheet.SaveSubValues(&unit, report.nNo, sub, false, db) || !tx.Commit()) {
                    KxMessageBox(FormatString("报表“表%d\\%s”保存失败！", report.nNo, sub), MB_OK | MB_ICONERROR);
                    stopped = true;
                    break;
                }
                ++count;
            }
        }
    }
    // The count is one for each saved combination of sub-report and unit: 2 sub-reports for 3
    // units make 6.
    QString text = FormatString("一共成功计算了%d张报表。\n", count);
    text += QString::fromUtf8(stopped ? "报表未计算完！" : "报表计算完毕！");
    if (!closed.isEmpty())
        text += QString::fromUtf8("\n\n已经月结而未计算的子表：\n") + closed.join(QLatin1Char('\n'));
    KxMessageBox(text,
                 MB_OK | (stopped ? MB_ICONERROR : MB_ICONINFORMATION));
    return !stopped;
}

// Writes, for the empty code and each parent unit, the cell-by-cell sum of its leaf units. Since
// sub-report values are overwritten, it asks for the editing right "04" besides "05", and for the
// right over all units.
bool CBbDataType::ConsolidateByUnitFor(int no, const QString& subNo)
{
    if (!HasModuleRight(kReportModule, QStringLiteral("05"))) {
        KxMessageBox(QString::fromUtf8("你没有报表汇总权！"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!HasModuleRight(kReportModule, QStringLiteral("04"))) {
        KxMessageBox(QString::fromUtf8("你没有报表子表编辑！"), MB_OK | MB_ICONERROR);
        return false;
    }
    if (CKxDw().GetOperatorUnitRights(0, QString(), QString(), nullptr, nullptr) != 2) {
        KxMessageBox(QString::fromUtf8("你没有全部核算单位的数据操作权！"), MB_OK | MB_ICONERROR);
        return false;
    }
    CKxDatabase* db = KxContext().GetDatabase();
    if (!db || !db->IsOpen())
        return false;
    QStringList targets = RbUnitCodes(QString(), CKxTab::MATCH_PARENTS);
    // Empty codes are removed before one is put in front, so the total over the units is made
    // exactly once and comes first.
    targets.removeAll(QString());
    targets.prepend(QString());

    RbBatchScope scope;
    if (!RbAskBatchScope(no, subNo, "无报表可汇总！", "你是要按核算单位汇总所有报表吗？",
                       "你是要按核算单位汇总“表%d”的所有子表吗？", "你是要按核算单位汇总“表%d\\%s”吗？", scope))
        return false;

    CRbUnitRestorer restore;
    CKxBusyCursor busy;
    int count = 0;
    bool stopped = false;
    for (const CReportCatalogueEntry& report : scope.reports) {
        if (stopped)
            break;
        const QStringList subs = RbSubReportsOf(scope, report.nNo);
        CKxbbData sheet;
        if (subs.isEmpty() || !sheet.LoadFromTables(nullptr, report.nNo, QString(), false, db))
            continue;
        bool first = true;
        for (const QString& sub : subs) {
            if (stopped)
                break;
            for (const QString& target : targets) {
                KxContext().SetUnitCode(target);
                if (first && !sheet.AskPasswords(false)) {
                    stopped = true;
                    break;
                }
                first = false;
                // Starts with empty texts for each target. A cell in which no leaf has a number
                // therefore stays empty instead of showing 0.
                QStringList totals(sheet.CellCount());
                // Sums are taken from the leaves alone, never from another target's result, so a
                // parent's total does not depend on the order of the targets.
                QStringList leaves = RbUnitCodes(target, CKxTab::MATCH_LEAVES);
                leaves.removeAll(QString());
                for (const QString& leaf : leaves) {
                    KxContext().SetUnitCode(leaf);
                    // Each leaf is loaded into a copy; the sheet itself stays the clean template
                    // for the next leaf and for the result.
                    CKxbbData values(sheet);
                    if (!values.LoadSubValues(&leaf, report.nNo, sub, true, db)) {
                        stopped = true;
                        break;
                    }
                    for (int i = 0; i < totals.size(); ++i) {
                        // A cell whose number format has a negative first part takes no share in
                        // the sum, and its text in the result stays empty.
                        if (sheet.arrNumFormat.value(i).a < 0)
                            continue;
                        const QString v = values.arrCellText.value(i).trimmed();
                        const QString t = totals.at(i).trimmed();
                        // Text in one leaf is passed over while the other leaves still add up.
                        // Leaves holding "12.5", "" and "3" give 15.5.
                        if (!IsNumberText(v) || !IsNumberText(t))
                            continue;
                        if (v.isEmpty() && t.isEmpty())
                            continue;
                        totals[i] = DoubleToText(TextToDouble(v) + TextToDouble(t));
                    }
                }
                // The inner loop could only leave itself. The message comes here, before the save,
                // so an incomplete sum is not written for this target.
                if (stopped) {
                    KxMessageBox(QString::fromUtf8("报表子表数值读取失败！"), MB_OK | MB_ICONERROR);
                    break;
                }
                // The leaf loop has moved the context to the last leaf; it has to return to the
                // target before its values are saved.
                KxContext().SetUnitCode(target);
                CKxbbData result(sheet);
                result.arrCellText = totals;
                result.LoadSubName(report.nNo, sub, db);
                CKxTransaction tx(db);
                if (!tx.IsActive() || !result.SaveSubValues(&target, report.nNo, sub, true, db) || !tx.Commit()) {
                    KxMessageBox(FormatString("报表“表%d\\%s”保存失败！", report.nNo, sub), MB_OK | MB_ICONERROR);
                    stopped = true;
                    break;
                }
                ++count;
            }
        }
    }
    const QString text = FormatString("一共成功按核算单位汇总了%d张报表。\n", count);
    KxMessageBox(text + QString::fromUtf8(stopped ? "报表未汇总完！" : "报表汇总完毕！"),
                 MB_OK | (stopped ? MB_ICONERROR : MB_ICONINFORMATION));
    return !stopped;
}

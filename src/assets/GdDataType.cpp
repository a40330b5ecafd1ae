/*
 * Connects the fixed-asset module to the host program: its tables, rights, log operations, print
 * defaults, navigation entries, year-end carrying and month-end checks. Month-end, year-end and
 * single-unit requests draw on the same CGdBusinessRecord checks and on CompareLinkedBalances, but
 * differ in which months they test and how they report a failure. Parameters 0, 1 and 3 decide
 * which optional entries, counts and comparisons apply. The entry runner is shared by all objects
 * and must be set through SetEntryRunner before RunEntry has any effect.
 */
#include "GdDataType.h"

#include "CopyDatabaseTable.h"
#include "DataInfoItem.h"
#include "Gd.h"
#include "GdBis.h"
#include "GdBusinessRecord.h"
#include "GdFormula.h"
#include "GdFun.h"
#include "GdGb.h"
#include "GdLb.h"
#include "GdLink.h"
#include "GdParams.h"
#include "GdUs.h"
#include "ImageStore.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDep.h"
#include "KxDocTemplate.h"
#include "KxDw.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxSqlText.h"
#include "KxTabArray.h"
#include "KxTemplateMakers.h"
#include "KxText.h"
#include "PrintSettings.h"
#include "SystemModule.h"

#include <memory>

namespace {

QString Utf(const char* text) { return QString::fromUtf8(text); }

// One runner for every CGdDataType object, created on the first call so that it does not depend on
// the order in which static objects are initialised.
CGdDataType::EntryRunner& Runner()
{
    static CGdDataType::EntryRunner runner;
    return runner;
}

// Until the first log-in has opened a data file every optional item is offered.
bool IsStartupState()
{
    CKxDatabase* db = KxContext().GetDatabase();
    return !db || !db->IsOpen();
}

// The copied groups 1-7: caption and table.
struct Group
{
    const char* caption;
    const char* table;
};
// A group's number is its position plus one, in GetTableGroups and again in CarryToNewYear.
// Reordering the rows would make a number mean another table.
constexpr Group kGroups[] = {{"内部分类", "GDLB"}, {"国标分类", "GDGB"}, {"取得方式", "GDBIS"},
                             {"使用状态", "GDUS"}, {"用途", "GDFUN"},    {"使用或管理部门", "GDDEP"},
                             {"退役原因", "GDOUT"}};

} // namespace

CGdDataType::CGdDataType()
{
    m_nType = kModule;
    m_strName = Utf("固定资产");
    m_nResourceId = 318;
}

// Hands back the runner that was installed, so a caller can restore it later. The old one is moved
// out before the new one goes in; an empty runner turns RunEntry off.
CGdDataType::EntryRunner CGdDataType::SetEntryRunner(EntryRunner runner)
{
    EntryRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

void CGdDataType::RegisterTemplates()
{
    m_nType = kModule;
    m_strName = Utf("固定资产");
    m_nResourceId = 318;
    // Template, form flag.
    static const std::pair<int, int> templates[] = {{306, 0}, {307, 0}, {308, 0}, {309, 0}, {301, 0},
                                                    {300, 1}, {302, 1}, {303, 1}, {304, 1}, {305, 1}};
    for (const auto& [number, form] : templates) {
        // The documents and frames come with the fixed-asset windows, installed by number.
        auto docTemplate = std::make_unique<CKxDocTemplate>(m_nResourceId, KxInstalledDocumentMaker(number),
                                                            KxInstalledFrameMaker(number), number, false);
        // Flag 1 goes to templates 300 and 302 to 305, 0 to 301 and 306 to 309. Ownership of the
        // template passes on with the move.
        docTemplate->m_nFlag = form;
        AddDocTemplate(std::move(docTemplate));
    }
}

bool CGdDataType::CreateTables(CKxDatabase* db)
{
    // Every step is tried; the file's version is stamped only when all succeeded.
    bool ok = CGdLb().CreateTable(db, 0);
    // The call stands before "&& ok": the other way round, the first failure would skip the
    // creation of the tables after it.
    ok = CGdGb().CreateTable(db, 0) && ok;
    ok = CGdBis(0).CreateTable(db, 0) && ok;
    ok = CGdBis(1).CreateTable(db, 1) && ok;
    ok = CGdUs().CreateTable(db, 0) && ok;
    ok = CGdFun().CreateTable(db, 0) && ok;
    ok = CKxDep().CreateTable(db, kModule) && ok;
    ok = CGd().CreateTable(db, 0) && ok;
    ok = CImageStore::CreateTable(db, kModule) && ok;
    ok = CreateGdBkTable(db, 0) && ok;
    ok = CreateGdBkTable(db, 1) && ok;
    // Older data is upgraded once the current tables are there.
    return ok && CGdBusinessRecord::UpgradeOlderData(db);
}

// Codes and names are parallel lists. AddEntries and FillDataInfoPage hand out the same codes as
// rights, such as 20 for 明细账, so a code must change in all of them together.
void CGdDataType::GetFunctionRights(QStringList& codes, QStringList& names)
{
    const auto add = [&](const char* code, const QString& name) {
        codes.append(QString::fromLatin1(code));
        names.append(name);
    };
    add("01", Utf("固定资产核算模式"));
    add("13", Utf("会计连接设置"));
    add("02", Utf("固定资产内部分类"));
    if (IsStartupState() || GetFixedAssetParamInt(1) != 0)
        add("03", Utf("固定资产国标分类"));
    static const char* const rest[][2] = {{"04", "固定资产取得方式"}, {"08", "固定资产使用或管理部门"},
                                          {"07", "固定资产用途"},     {"06", "固定资产使用状态"},
                                          {"05", "固定资产退役原因"}, {"09", "固定资产业务查询"},
                                          {"10", "固定资产业务操作"}, {"12", "固定资产业务复核"},
                                          {"20", "固定资产明细账"}};
    for (const auto& r : rest)
        add(r[0], Utf(r[1]));
    add("21", CGdBusinessRecord::GetReportTitle(0, 0, false));
    add("22", CGdBusinessRecord::GetReportTitle(1, 0, false));
    add("23", CGdBusinessRecord::GetReportTitle(2, 0, false));
    add("24", Utf("固定资产二重分类汇总表"));
    add("80", Utf("账务信息"));
}

// These numbers are not the right codes: 内部分类 is operation 1 but right 02, and 退役原因 is 4 but 05.
// Unlike the rights, the list does not depend on the parameters.
void CGdDataType::GetLogOperations(QList<int>& numbers, QStringList& names)
{
    static const std::pair<int, const char*> operations[] = {
        {0, "固定资产核算模式"},  {13, "会计连接设置"},          {1, "固定资产内部分类"},
        {2, "固定资产国标分类"},  {3, "固定资产取得方式"},      {7, "固定资产使用或管理部门"},
        {6, "固定资产用途"},      {5, "固定资产使用状态"},      {4, "固定资产退役原因"},
        {10, "固定资产业务操作"}, {12, "固定资产业务复核"},     {80, "账务信息"},
    };
    for (const auto& [number, name] : operations) {
        numbers.append(number);
        names.append(Utf(name));
    }
}

// Lists the places that hold codes of the given table. The five lists run in parallel, one entry
// per place, so an addition must extend all of them. Table names are compared in upper case.
void CGdDataType::AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns,
                                    QStringList& captions, QStringList& fileConditions, QStringList& serverConditions)
{
    const QString t = table.toUpper();
    const auto add = [&](const char* name, const QString& column, const QString& caption) {
        tables.append(QString::fromLatin1(name));
        columns.append(column);
        captions.append(caption);
        fileConditions.append(QString());
        serverConditions.append(QString());
    };
    const QString cards = Utf("固定资产目录");
    const QString books = Utf("固定资产账簿");
    // Both book tables carry the same code columns, so each reference is entered twice, GdBK0
    // first. The KXDW branch counts on exactly two entries coming from here.
    const auto inBooks = [&](const char* column) {
        add("GdBK0", QString::fromLatin1(column), books);
        add("GdBK1", QString::fromLatin1(column), books);
    };
    if (t == QStringLiteral("OPR")) {
        for (const char* book : {"GdBK0", "GdBK1"}) {
            add(book, QStringLiteral("OPR0"), books + Utf("(制作员)"));
            add(book, QStringLiteral("OPR1"), books + Utf("(复核员)"));
        }
    } else if (t == QStringLiteral("GD")) {
        inBooks("KNO");
        add("GdImage", QStringLiteral("KNO"), Utf("固定资产图片"));
    } else if (t == QStringLiteral("GDLB") || t == QStringLiteral("GDGB")) {
        const char* column = t == QStringLiteral("GDLB") ? "LB" : "GB";
        add("Gd", QString::fromLatin1(column), cards);
        inBooks(column);
    } else if (t == QStringLiteral("GDBIS")) {
        inBooks("BULD");
    } else if (t == QStringLiteral("GDDEP")) {
        inBooks("DEP");
    } else if (t == QStringLiteral("GDFUN")) {
        inBooks("FUN");
    } else if (t == QStringLiteral("GDUS")) {
        inBooks("US");
    } else if (t == QStringLiteral("GDOUT")) {
        inBooks("REMV");
    }
    // The links of the five kinds that hold codes of the table guard them like any other use.
    for (int kind : GetGdLinkKinds(false)) {
        GetGdLinkSet(kind).AddWhereUsedEntries(table, tables, columns, captions, fileConditions);
        // AddWhereUsedEntries does not take the server conditions, so that list is padded with
        // empty strings until it is as long as the file conditions again.
        while (serverConditions.size() < fileConditions.size())
            serverConditions.append(QString());
    }
    if (t == QStringLiteral("KXDW")) {
        add("Gd", QStringLiteral("HDO"), Utf("固定资产"));
        add("GdDep", QStringLiteral("HDO"), Utf("固定资产使用部门"));
        add("Gd", QStringLiteral("HDO"), u'1' + cards);
        inBooks("HDO");
        // Renames the two book entries inBooks has just appended; nothing may be added between
        // that call and these lines.
        captions[captions.size() - 2] = u'1' + books;
        captions[captions.size() - 1] = u'1' + books;
    }
    if (t == QStringLiteral("CERDIR_UPDATE_CER_1"))
        inBooks("TT,CER");
}

// Forms 305 to 307 and unknown numbers keep the settings the caller passed in; only 301 also gets
// a row count.
void CGdDataType::SetDefaultPrintSettings(int form, const QString&, CPrintSettings* settings)
{
    if (!settings)
        return;
    if (form == 301) {
        settings->PageRow = 20;
        settings->Portrait = 0;
    } else if (form == 300 || form == 302 || form == 303 || form == 304 || form == 308 || form == 309) {
        settings->Portrait = 0;
    }
}

void CGdDataType::GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables)
{
    for (int i = 0; i < int(std::size(kGroups)); ++i) {
        numbers.append(i + 1);
        captions.append(Utf(kGroups[i].caption));
        tables.append(QString::fromLatin1(kGroups[i].table));
    }
    // Group 8 lies outside kGroups because it covers three tables, separated by spaces, and is
    // carried by CarryForwardYear rather than copied.
    numbers.append(8);
    captions.append(Utf("目录及账"));
    tables.append(QStringLiteral("GD GDBK0 GDBK1"));
}

// Groups 1 to 7 are copied one table each, group 3 reading kGroups[2], GDBIS. A number belonging
// to no group counts as success with nothing done.
bool CGdDataType::CarryToNewYear(int group, CKxDatabase* source, CKxDatabase* target, QString* message)
{
    if (group == 8)
        return CGdBusinessRecord::CarryForwardYear(source, target, message);
    if (group < 1 || group > int(std::size(kGroups)))
        return true;
    return CopyDatabaseTable(source, target, QString::fromLatin1(kGroups[group - 1].table), QString(), QString(),
                             message);
}

// The base check runs for every group; group 8 adds the year-end checks. Each finding goes on its
// own line after the base message and forces the result to -1. A failed check does not stop the
// ones after it, so the message gathers all findings.
int CGdDataType::CheckCarryForward(int group, const QString& caption, const QString& tables, int value2,
                                   CKxDatabase* target, QString* message)
{
    int result = CFormDataType::CheckCarryForward(group, caption, tables, value2, target, message);
    if (group != 8)
        return result;
    QString text = message ? *message : QString();
    const auto note = [&](const QString& finding) {
        if (!text.isEmpty())
            text += u'\n';
        text += finding;
        result = -1;
    };
    // The old year is the open data file while the new-year function runs.
    CKxDatabase* old = KxContext().GetDatabase();
    if (!old || !old->IsOpen()) {
        if (message)
            *message = Utf("上年度数据文件没有打开！");
        return -1;
    }
    bool ok = true;
    const int year = old->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), &ok);
    if (!ok) {
        note(old->LastError());
    } else {
        const QString december = QStringLiteral("%1").arg(year) + QStringLiteral("12");
        QString finding;
        if (!CGdBusinessRecord::CheckNumbersContinuous(old, QString(), december, nullptr, &finding))
            note(finding);
        if (!CGdBusinessRecord::CheckDepreciationDone(old, QString(), december, nullptr, &finding))
            note(finding);
        if (!CGdBusinessRecord::CheckUnreviewed(old, QString(), december, nullptr, &finding))
            note(finding);
        if (!CGdBusinessRecord::CheckAccountingDone(old, QString(), december, nullptr, &finding))
            note(finding);
        if (!CompareLinkedBalances(old, QString(), december, false, &finding))
            note(finding);
    }
    if (message)
        *message = text;
    return result;
}

// Only a return of 1 counts as agreement; every other value is a failure. What CompareBalances
// puts in result is dropped, and only text reaches the caller.
bool CGdDataType::CompareLedgerBalances(CKxDatabase* db, int kind, const QString& unit, const QString& month,
                                        bool begin, QString* text)
{
    CToZwLinkSet set = GetGdLinkSet(kind);
    QString result;
    return set.CompareBalances(db, unit, month, begin, &result, text) == 1;
}

// With parameter 3 at 0 nothing is compared and the answer is true. Otherwise link kind 2100 is
// compared first, and 2101 only when parameter 0 is set. The first mismatch ends the comparison,
// so 2101 is not looked at after 2100 has failed.
bool CGdDataType::CompareLinkedBalances(CKxDatabase* db, const QString& unit, const QString& month, bool begin,
                                        QString* text)
{
    if (GetFixedAssetParamInt(3, db) == 0)
        return true;
    if (!CompareLedgerBalances(db, 2100, unit, month, begin, text))
        return false;
    return GetFixedAssetParamInt(0, db) == 0 || CompareLedgerBalances(db, 2101, unit, month, begin, text);
}

// The set of checks depends on the month. Each month needs depreciation and review; December adds
// continuous numbers, accounting and the balance comparison, and January the comparison alone. So
// 202406 is done after two checks, while 202401 goes on to CompareLinkedBalances with begin true.
bool CGdDataType::CheckMonthEnd(CKxDatabase* db, const QString& month)
{
    const QString m = month.mid(4, 2);
    const bool december = m == QStringLiteral("12");
    // No detail texts: each failing check shows its own message.
    if (december && !CGdBusinessRecord::CheckNumbersContinuous(db, QString(), month))
        return false;
    if (!CGdBusinessRecord::CheckDepreciationDone(db, QString(), month) ||
        !CGdBusinessRecord::CheckUnreviewed(db, QString(), month))
        return false;
    if (december && !CGdBusinessRecord::CheckAccountingDone(db, QString(), month))
        return false;
    if (m != QStringLiteral("01") && !december)
        return true;
    QString text;
    if (!CompareLinkedBalances(db, QString(), month, !december, &text)) {
        KxError(text);
        return false;
    }
    return true;
}

// True means no objection, which is also the answer to unknown requests and when no data file is
// open. Request 2 always returns true and reports a failed month by adding the module to the
// answer; 13 and 15 use the return value.
bool CGdDataType::HandleRequest(int request, const QString& text, QString* answer, const QString&)
{
    CKxDatabase* db = KxContext().GetDatabase();
    if (!db || !db->IsOpen())
        return true;
    switch (request) {
    case 2:
        if (!CheckMonthEnd(db, text.left(6)))
            AddModuleToAnswer(answer, kModule);
        return true;
    case 13: {
        bool ok = true;
        const int rows = db->CountRecords(QStringLiteral("GdBk0"), QString(),
                                          CGdBusinessRecord::BuildCondition(db, 1, {{2087, text.left(6)}}), &ok);
        if (!ok) {
            // What could not be counted is not a month without business.
            if (answer)
                *answer = db->LastError();
            return false;
        }
        return rows == 0;
    }
    case 15: {
        if (!m_bEnabled)
            return true;
        // The text holds the unit and the month on separate lines. A unit that CKxDw finds by key
        // is replaced by the code found; one it does not find is used as it came.
        const QStringList fields = text.split(u'\n');
        QString unit = fields.value(0);
        if (!unit.isEmpty()) {
            CKxTabArray found;
            if (CKxDw().LookupUnit(unit, CKxTab::MATCH_KEY, &found, nullptr) > 0)
                unit = found[0].CodeValue();
        }
        const QString month = fields.value(1);
        QString details;
        // The && chain stops at the first failure, so the later checks do not run and the answer
        // carries the module name followed by that check's details.
        bool passed = CGdBusinessRecord::CheckDepreciationDone(db, unit, month, nullptr, &details) &&
                      CGdBusinessRecord::CheckUnreviewed(db, unit, month, nullptr, &details) &&
                      CGdBusinessRecord::CheckAccountingDone(db, unit, month, nullptr, &details) &&
                      CompareLinkedBalances(db, unit, month, false, &details);
        if (!passed && answer)
            *answer = u'(' + m_strName + u')' + details;
        return passed;
    }
    default:
        return true;
    }
}

// Handles request 14 itself and passes the others to HandleRequest. The first line of the text is
// a version number: 0, 1 and anything above 7 give true without a look at the tables, while 2 to 7
// and negative numbers go on to the table test. A null or closed file gives true as well.
bool CGdDataType::HandleFileRequest(int request, const QString& text, QString* answer, const QString& types,
                                    CKxDatabase* file)
{
    if (request != 14)
        return HandleRequest(request, text, answer, types);
    const int version = TextToInt(GetDelimitedField(text, 0, u'\n'));
    if ((version >= 0 && version < 2) || version > 7 || !file || !file->IsOpen())
        return true;
    bool ok = true;
    // True when AST is absent or has no rows. If the existence test itself fails, this may still
    // come out true, so the return also requires ok and a failed read is answered with false.
    const bool empty = !file->TableExists(QStringLiteral("AST"), &ok) || (ok && file->AreTablesEmpty(QStringLiteral("AST"), &ok));
    if (!ok && answer)
        *answer = file->LastError();
    return ok && empty;
}

int CGdDataType::CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments,
                                     QString& result, int& type)
{
    return CallGdFormulaFunction(calc, name, arguments, result, type);
}

QString CGdDataType::GetDataTables()
{
    return QStringLiteral("GD GDBK0 GDBK1");
}

// The log operation, right and title are set before the database test, so the caller gets them
// even without a database. With one, the page lists parameters, then counts, then checks.
void CGdDataType::FillDataInfoPage(CKxDatabase* db, const QString& year, const QString& month, int& logOperation,
                                   QString& right, QString& title, QList<CDataInfoItem>& lines)
{
    logOperation = 80;
    right = QStringLiteral("80");
    title = Utf("固定资产账务信息");
    if (!db)
        return;
    const auto item = [&](int image, const QString& topic, const QString& result, const QString& details = QString()) {
        CDataInfoItem line;
        line.nImage = image;
        line.sTopic = topic;
        line.sResult = result;
        line.sDetails = details;
        lines.append(line);
    };
    QString captions[10], defaults[5];
    // Captions come in pairs: the topic at 2i and its choices, separated by semicolons, at 2i + 1.
    // Parameter 3 with value 1 shows captions[6] and the second choice in captions[7]; a value
    // beyond the choices shows an empty result.
    DefineFixedAssetParams(captions, defaults);
    for (int i = 0; i < 5; ++i)
        item(2, captions[2 * i], captions[2 * i + 1].split(u';').value(GetFixedAssetParamInt(i, db)));

    const QString unit = KxContext().GetUnitCode();
    // A failed count shows the database error in place of the number, so it cannot be taken for
    // 未设置.
    const auto count = [&](const CKxTab& table, int variant, const QString& where) {
        bool ok = true;
        const int n = db->CountRecords(table.GetTableName(variant), QString(), where, &ok);
        item(2, table.GetCaption(variant),
             !ok ? db->LastError() : n > 0 ? QStringLiteral("已设置%1个").arg(n) : Utf("未设置"));
    };
    count(CGdLb(), 0, QString());
    if (GetFixedAssetParamInt(1, db) != 0)
        count(CGdGb(), 0, QString());
    count(CGdBis(0), 0, QString());
    // The current unit's rows and those of no unit.
    const QString unitWhere = unit.isEmpty() ? QString()
                                             : QStringLiteral(" Where (HDO Like ") + KxLikePrefix(unit, db) +
                                                   QStringLiteral(" Or HDO='')");
    count(CKxDep(), kModule, unitWhere);
    count(CGdFun(), 0, QString());
    count(CGdUs(), 0, QString());
    count(CGdBis(1), 1, QString());
    {
        bool ok = true;
        const int n = db->CountRecords(QStringLiteral("Gd"), QStringLiteral("HDO,KNO"), unitWhere, &ok);
        item(2, Utf("固定资产数目"), !ok ? db->LastError() : n > 0 ? QStringLiteral("%1种").arg(n) : Utf("未设置"));
    }
    const QString period = year + month;
    // Image 1 marks a passed check, 0 a failed one and 2 plain information. Default arguments are
    // not available through a function pointer, so all five arguments are given.
    const auto check = [&](const char* topic, auto function) {
        QString state, details;
        const bool passed = function(db, unit, period, &state, &details);
        item(passed ? 1 : 0, Utf(topic), state, details);
    };
    check("本年度业务号是否连续", &CGdBusinessRecord::CheckNumbersContinuous);
    if (GetFixedAssetParamInt(0, db) != 0)
        check("本月折旧计提情况", &CGdBusinessRecord::CheckDepreciationDone);
    check("截止本月末未复核卡片业务", &CGdBusinessRecord::CheckUnreviewed);
    // Same conditions as in CompareLinkedBalances, but here the second kind is reported whatever
    // the first one showed.
    if (GetFixedAssetParamInt(3, db) != 0) {
        check("截止本月末固定资产业务的会计处理情况", &CGdBusinessRecord::CheckAccountingDone);
        GetGdLinkSet(2100).ReportBalanceComparison(db, unit, period, &lines);
        if (GetFixedAssetParamInt(0, db) != 0)
            GetGdLinkSet(2101).ReportBalanceComparison(db, unit, period, &lines);
    }
}

bool CGdDataType::IsEntryAvailable(int)
{
    return true;
}

// Items take their key from kBase, and RunEntry turns it back into an offset; doc entries use
// template numbers from RegisterTemplates as keys. Optional entries are left out here, since
// IsEntryAvailable refuses none.
void CGdDataType::AddEntries()
{
    const int B = kBase;
    const auto item = [&](int key, int parent, const QString& caption, int icon) {
        AddFormEntry(key, -1, parent, false, 0, caption, QString(), true, QString(), icon, false);
    };
    const auto doc = [&](int number, int parent, int subKind, const QString& caption, const char* right, int icon) {
        AddFormEntry(number, -1, parent, true, subKind, caption, QString(), true, QString::fromLatin1(right), icon,
                     false);
    };
    const bool startup = IsStartupState();
    // The startup state is tested first, so the parameter is not read while no data file is open.
    const bool depreciation = startup || GetFixedAssetParamInt(0) != 0;

    item(B, 0, Utf("设置"), 0);
    item(B + 1, B, Utf("核算模式"), 555);
    item(B + 2, B, Utf("内部分类"), 315);
    if (startup || GetFixedAssetParamInt(1) != 0)
        item(B + 3, B, Utf("国标分类"), 578);
    item(B + 4, B, Utf("取得方式"), 596);
    item(B + 8, B, Utf("使用或管理部门"), 506);
    item(B + 7, B, Utf("用途"), 550);
    item(B + 6, B, Utf("使用状态"), 318);
    item(B + 5, B, Utf("退役原因"), 595);
    if (startup || GetFixedAssetParamInt(3) != 0)
        doc(305, B, 0, Utf("会计连接"), "", 565);
    doc(306, B, 0, Utf("年初余额"), "09", 537);
    item(B + 9, B, Utf("固定资产目录"), 508);
    item(B + 10, B, Utf("账务信息"), 594);

    doc(307, 0, 0, Utf("固定资产业务"), "09", 555);
    doc(301, 0, 0, Utf("明细账"), "20", 533);
    doc(300, 0, 0, CGdBusinessRecord::GetReportTitle(0, 0, true), "21", 516);
    doc(302, 0, 0, CGdBusinessRecord::GetReportTitle(1, 0, true), "22", 534);
    for (int subKind : {0, 10, 11, 12, 13, 14, 21, 22, 23, 24}) {
        // Sub-kind 11 appears only in the startup state, and 13, 14 and 23 need depreciation. With
        // a file open and parameter 0 at 0, the entries left are 0, 10, 12, 21, 22 and 24.
        if ((subKind == 11 && !startup) || ((subKind == 13 || subKind == 14 || subKind == 23) && !depreciation))
            continue;
        doc(303, 0, subKind, CGdBusinessRecord::GetReportTitle(2, subKind, true), "23", 530);
    }
    doc(304, 0, 0, Utf("二重分类汇总表"), "24", 527);
    for (int subKind : {10, 11, 12, 13}) {
        // Here 11 is offered in any state; only 12 and 13 depend on depreciation. Sub-kind 0 was
        // added above with its own caption.
        if ((subKind == 12 || subKind == 13) && !depreciation)
            continue;
        doc(304, 0, subKind, CGdBusinessRecord::GetReportTitle(3, subKind, true), "24", 527);
    }
}

// The offset from kBase is the item number given in AddEntries, so B + 7 reaches the runner as 7.
// B itself, the heading 设置, is offset 0. Without a runner the call does nothing.
void CGdDataType::RunEntry(int key, int)
{
    const int offset = key - kBase;
    // Headings, templates and foreign numbers open nothing here.
    if (offset < 1 || offset > 10)
        return;
    if (Runner())
        Runner()(offset);
}

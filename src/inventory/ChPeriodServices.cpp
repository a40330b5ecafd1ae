// What the inventory module answers when the application works on periods and years: the
// new-year groups with their checks and carry, the month-date changes, the numbered module
// requests (month end, months without business, the one-step upgrade of an old file) and the
// inventory page of the data information.

#include "ChDataType.h"

#include "ChCatalogue.h"
#include "ChFormula.h"
#include "ChxjRecord.h"
#include "CopyDatabaseTable.h"
#include "DataInfoItem.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "StockDocEngine.h"
#include "ToZwLink.h"

#include <algorithm>

namespace {

QString PsText(const char* text) { return QString::fromUtf8(text); }

// The function-local static holds the one installed carry, and the returned reference lets
// SetStockBooksCarry replace it in place. It stays empty until one is set, so CheckCarryForward
// and CarryToNewYear test it before use.
CChDataType::StockBooksCarry& BooksCarrySlot()
{
    static CChDataType::StockBooksCarry carry;
    return carry;
}

// The tables group 1 copies after those of its list, which the new file may already hold.
const char* const kElementExtraTables[] = {"CHX", "ChTaxRate", "Chz", "Chd"};

// GetTableGroups lists these names for group 1 and CarryToNewYear copies the same ones, so a table
// added here is both announced and carried. The kElementExtraTables are added only when copying.
QStringList ElementTables()
{
    QStringList tables{QStringLiteral("BookCardTop%1").arg(CChDataType::kModule)};
    for (int kind = 0; kind < 5; ++kind)
        tables.append(CChLb(kind).GetTableName(kind));
    for (int kind = 0; kind < 2; ++kind)
        tables.append(CChKh(kind).GetTableName(kind));
    tables.append(CChDesh().GetTableName(0));
    for (int kind = 0; kind < 2; ++kind)
        tables.append(CChFun(kind).GetTableName(kind));
    return tables;
}

// The line break goes only between findings, so a first finding does not start with a blank line.
void AppendFinding(QString* text, const QString& finding)
{
    if (!text->isEmpty())
        *text += u'\n';
    *text += finding;
}

// Kinds handed to BuildLinkSet by the new-year check, the month-end check and the information
// page. The two checks stop at the first kind that disagrees, so this order decides which one is
// reported.
constexpr int kLinkKinds[] = {700, 705, 706};

// The codes of the catalogue in code order with the level of each (1 for a code no other code
// of the catalogue begins, else one more than its nearest such code) and the width of its own
// part; FALSE with the database's message when the catalogue could not be read.
struct CatalogueLayout
{
    int firstLevel = 0;
    // Codes that no other code begins with. As every code is either a leaf or a group, `all -
    // leaves` is the number of groups.
    int leaves = 0;
    int all = 0;
    QList<int> widths; // the longest own part per level
};

// Walks the sorted codes with a stack of the codes that enclose the present one. For 01, 0101,
// 010101, 0102, 02 the levels are 0, 1, 2, 1, 0, which gives two first-level codes, three leaves
// (010101, 0102, 02) and the widths 2, 2, 2.
bool ReadCatalogueLayout(CKxDatabase* db, CatalogueLayout* shape, QString* error)
{
    QStringList lists[1];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO) From CH"), QString(), QVariantList(), lists, 1, &ok);
    if (!ok) {
        *error = db->LastError();
        return false;
    }
    QStringList codes = lists[0];
    // A blank code would be the beginning of every other code and push the whole catalogue one
    // level down.
    codes.removeAll(QString());
    // Compared as plain characters: every code beginning with another follows it directly.
    std::sort(codes.begin(), codes.end());
    QStringList path;
    shape->all = int(codes.size());
    for (int i = 0; i < codes.size(); ++i) {
        const QString& code = codes.at(i);
        // Drops the codes that do not begin this one. What remains is its chain of parents, so the
        // stack's size is the level counted from 0: on reaching 0102, the entries 010101 and 0101
        // go and 01 stays.
        while (!path.isEmpty() && !code.startsWith(path.last()))
            path.removeLast();
        const int level = int(path.size());
        // Only the part after the nearest parent counts: 0101 under 01 has an own width of 2.
        const int own = int(code.size() - (path.isEmpty() ? 0 : path.last().size()));
        if (level == 0)
            ++shape->firstLevel;
        // One append is enough, because a code at some level is only reached through codes that
        // already filled all the levels above it.
        if (level >= shape->widths.size())
            shape->widths.append(0);
        shape->widths[level] = qMax(shape->widths[level], own);
        // Looking at the next code alone settles it, since in this order a code's first child
        // stands directly behind it.
        if (!(i + 1 < codes.size() && codes.at(i + 1).startsWith(code)))
            ++shape->leaves;
        path.append(code);
    }
    return true;
}

CChDataType::FormulaPicker& FormulaPickerSlot()
{
    static CChDataType::FormulaPicker picker;
    return picker;
}

} // namespace

int CChDataType::CallFormulaFunction(CCaculateChild& calc, const QString& name, const QString& arguments,
                                     QString& result, int& type)
{
    return CallChFormulaFunction(calc, name, arguments, result, type);
}

QString CChDataType::PickFormulaArgument(int flag, const QString& text)
{
    // Without an installed picker the argument text comes back unchanged, so the caller can use
    // the result either way.
    return FormulaPickerSlot() ? FormulaPickerSlot()(flag, text) : text;
}

// Hands back the former picker so that a caller can put it back later. The slot is assigned right
// after being moved from, because its content is not defined in between.
CChDataType::FormulaPicker CChDataType::SetFormulaPicker(FormulaPicker picker)
{
    FormulaPicker previous = std::move(FormulaPickerSlot());
    FormulaPickerSlot() = std::move(picker);
    return previous;
}

CChDataType::StockBooksCarry CChDataType::SetStockBooksCarry(StockBooksCarry carry)
{
    StockBooksCarry previous = std::move(BooksCarrySlot());
    BooksCarrySlot() = std::move(carry);
    return previous;
}

// Appends to three parallel lists: entry i of each describes the same group. The numbers 0, 1 and
// 2 are those that CheckCarryForward and CarryToNewYear branch on, and the table names of a group
// are joined with blanks into one entry.
void CChDataType::GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables)
{
    numbers << 0 << 1 << 2;
    captions << PsText("存货目录") << PsText("存货核算要素") << PsText("存货账簿");
    tables << QStringLiteral("CH") << ElementTables().join(u' ') << GetStockDocTableName(0, false);
}

// Starts from the base class's result and text and adds the inventory findings to them. Findings
// are collected instead of stopping at the first, so the user sees several causes at once; any
// finding turns the result into -1. Only group 1 runs the checks on the old year's documents and
// balances.
int CChDataType::CheckCarryForward(int group, const QString& caption, const QString& tables, int value2,
                                   CKxDatabase* target, QString* message)
{
    int result = CFormDataType::CheckCarryForward(group, caption, tables, value2, target, message);
    // `message` may be null, so the findings gather in a local text that is handed over on the way
    // out.
    QString text = message ? *message : QString();
    const auto refuse = [&](const QString& finding) {
        AppendFinding(&text, finding);
        result = -1;
    };
    if (group == 2 && !BooksCarrySlot())
        refuse(caption + PsText("：存货账簿的结转功能未安装，不能结转！"));
    if (group != 1) {
        if (message)
            *message = text;
        return result;
    }
    // The old year is the open data file while the new year is made.
    CKxDatabase* old = KxContext().GetDatabase();
    if (!old || !old->IsOpen()) {
        if (message)
            *message = PsText("上年度数据文件没有打开！");
        return -1;
    }
    bool ok = true;
    const int year = old->QueryIntAndCount(QStringLiteral("Max(PY) From SysTab"), QString(), QVariantList(), nullptr, &ok);
    if (!ok) {
        refuse(old->LastError());
    } else {
        CNumberSeriesRange range;
        // The range runs up to the twelfth month of the largest PY in the old file: 2023 gives
        // 202312, with `upTo` taking in the months before it.
        range.month = QStringLiteral("%1").arg(year) + QStringLiteral("12");
        range.upTo = true;
        // The old file's own parameters, read beside the cache of the file in use.
        QStringList params;
        ReadInventoryParams(old, &params);
        QString status, finding;
        if (TextToInt(params.value(12)) != 0 && !CStockDocEngine::CheckNumberContinuity(old, range, &status, &finding))
            refuse(finding);
        // Both kinds are checked even when the first fails. `finding` is emptied before each call
        // so that an earlier text is not reported a second time.
        for (const int kind : {5, 4}) {
            finding.clear();
            if (!CStockDocEngine::CheckPendingDocuments(old, kind, range, &status, &finding))
                refuse(finding);
        }
        // The balances are compared only when parameter 1 of the old file is switched on, just as
        // parameter 12 decides on the number check above.
        if (TextToInt(params.value(1)) != 0) {
            for (const int kind : kLinkKinds) {
                finding.clear();
                CToZwLinkSet set = CStockDocEngine::BuildLinkSet(kind, old);
                // Only a result of 1 counts as agreement. When no detailed finding was given, the
                // short status is shown instead, so the refusal still has a text.
                if (set.CompareBalances(old, QString(), range.month, false, &status, &finding) != 1) {
                    refuse(finding.isEmpty() ? status : finding);
                    break;
                }
            }
        }
    }
    if (message)
        *message = text;
    return result;
}

// Copies one group of GetTableGroups from the old file to the new one. The steps of a group run in
// order and the first that fails ends it, leaving its reason in `message`. A group number not
// known here has nothing to carry and counts as done.
bool CChDataType::CarryToNewYear(int group, CKxDatabase* source, CKxDatabase* target, QString* message)
{
    switch (group) {
    case 0:
        return CopyDatabaseTable(source, target, QStringLiteral("CH"), QString(), QString(), message)
               && CopyDatabaseTable(source, target, QStringLiteral("ChImage"), QString(), QString(), message);
    case 1: {
        QStringList tables = ElementTables();
        for (const char* extra : kElementExtraTables)
            tables.append(QString::fromLatin1(extra));
        for (const QString& table : std::as_const(tables))
            if (!CopyDatabaseTable(source, target, table, QString(), QString(), message))
                return false;
        return true;
    }
    case 2:
        if (!BooksCarrySlot()) {
            if (message)
                *message = PsText("存货账簿：存货账簿的结转功能未安装，不能结转！");
            return false;
        }
        // The books go first, then the selling prices (kind 0) and the planned stock (kind 1).
        // Each CarryForward runs its own transaction on the new file.
        return BooksCarrySlot()(source, target, 0, message) && CChxjRecord::CarryForward(source, target, 0, message)
               && CChxjRecord::CarryForward(source, target, 1, message);
    default:
        return true;
    }
}

// Refuses to move a month's first day when documents lie between the old and the new day, both
// days included, because they would fall into another month. With no data file open there is
// nothing to protect and the change is allowed.
bool CChDataType::CanChangePeriod(int, const QString& newFirstDay, const QString& oldFirstDay)
{
    CKxDatabase* db = KxContext().GetDatabase();
    if (!db || !db->IsOpen())
        return true;
    for (int c = 0; c < 3; ++c) {
        bool ok = true;
        // The two halves of the condition cover a move in either direction. From 20240201 back to
        // 20240126 the first half finds the documents of those days and the second, asking for T
        // from 0201 up to 0126, finds none; a move forward swaps their parts.
        const int n = db->QueryInt(QStringLiteral("Select Count(*) From ") + GetStockDocTableName(c, true)
                                       + QStringLiteral(" Where (T>=? And T<=?) Or (T>=? And T<=?)"),
                                   QString(), {newFirstDay, oldFirstDay, oldFirstDay, newFirstDay}, &ok);
        // What could not be counted is not taken for free of documents.
        if (!ok) {
            KxMessageBox(db->LastError(), MB_OK | MB_ICONHAND);
            return false;
        }
        if (n > 0) {
            KxMessageBox(FormatString("修改前后时间内已有%s，修改失败！", GetDocClassName(c, 0)), MB_OK);
            return false;
        }
    }
    return true;
}

// Only the first month concerns the stock lines, so other months succeed without looking at the
// database. For month 1 the result is that of the update, and a file that is not open counts as a
// failure.
bool CChDataType::OnPeriodChanged(int month, const QString& newFirstDay, const QString&)
{
    if (month != 1)
        return true;
    CKxDatabase* db = KxContext().GetDatabase();
    if (!db || !db->IsOpen())
        return false;
    // The opening lines are dated on the year's first day.
    return db->Execute(QStringLiteral("Update ") + GetStockDocTableName(0, false)
                           + QStringLiteral(" Set T=? Where YW=''"),
                       QString(), {newFirstDay});
}

// The tests run in a fixed order and the first failure ends them: pending documents of kinds 4 and
// 5, then the number sequence if parameter 12 is on, then the balances if parameter 1 is on.
// `month` must be year and month in six digits.
bool CChDataType::CheckMonthEnd(CKxDatabase* db, const QString& month)
{
    CNumberSeriesRange range;
    range.month = month;
    range.upTo = true;
    // No texts asked: each failing check shows its own message.
    if (!CStockDocEngine::CheckPendingDocuments(db, 4, range, nullptr, nullptr)
        || !CStockDocEngine::CheckPendingDocuments(db, 5, range, nullptr, nullptr)
        || (GetInventoryParamInt(12) != 0 && !CStockDocEngine::CheckNumberContinuity(db, range, nullptr, nullptr)))
        return false;
    if (GetInventoryParamInt(1) == 0)
        return true;
    // The balances are compared only in the first and the last month of the year: 202401 gives
    // "01" and is checked, while 202405 gives "05" and passes at once.
    const QString m = month.mid(4, 2);
    if (m != QStringLiteral("01") && m != QStringLiteral("12"))
        return true;
    for (const int kind : kLinkKinds) {
        CToZwLinkSet set = CStockDocEngine::BuildLinkSet(kind, db);
        if (set.CompareBalances(db, QString(), month, m == QStringLiteral("01")) != 1)
            return false;
    }
    return true;
}

// The meaning of the return value depends on the request. Month end (2) returns true in both cases
// and reports a refusal by adding this module to `answer`; the question for a month without
// business (13) is answered by the return value itself. Unknown requests, and a file that is not
// open, give true.
bool CChDataType::HandleRequest(int request, const QString& text, QString* answer, const QString&)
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
        // TT is compared with the six-digit month, so anything in `text` after it is cut off
        // first.
        const int rows = db->QueryInt(QStringLiteral("Select Count(*) From ") + GetStockDocTableName(0, false)
                                          + QStringLiteral(" Where TT=?"),
                                      QString(), {text.left(6)}, &ok);
        if (!ok) {
            // What could not be counted is not a month without business.
            if (answer)
                *answer = db->LastError();
            return false;
        }
        return rows < 1;
    }
    default:
        return true;
    }
}

// Takes on only request 14, which looks at the given `file`; all other requests go to
// HandleRequest, which works on the open data file instead.
bool CChDataType::HandleFileRequest(int request, const QString& text, QString* answer, const QString& types,
                                    CKxDatabase* file)
{
    if (request != 14)
        return HandleRequest(request, text, answer, types);
    // The goods directory of the oldest inventory layout cannot be brought up in one step.
    if (TextToInt(GetDelimitedField(text, 0, u'\n')) >= 9 || !file || !file->IsOpen())
        return true;
    bool ok = true;
    // `ok` tells a table that is absent, which lets the upgrade go on, from a lookup that failed,
    // which stops it.
    if (!file->TableExists(QStringLiteral("GdDir"), &ok))
        return ok;
    // The call stands on the left so that `ok` is set before it is read: the answer is true only
    // for a table that is empty and could be read.
    return file->AreTablesEmpty(QStringLiteral("GdDir"), &ok) && ok;
}

// The log number, right and title are set even without a database, so the caller can still show
// the page's frame. In the lines, image 0 marks a failure, 1 a passed check and 2 plain
// information.
void CChDataType::FillDataInfoPage(CKxDatabase* db, const QString& year, const QString& month, int& logOperation,
                                   QString& right, QString& title, QList<CDataInfoItem>& lines)
{
    logOperation = 4;
    right = QStringLiteral("06");
    title = PsText("账务信息");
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
    CatalogueLayout shape;
    QString error;
    if (ReadCatalogueLayout(db, &shape, &error)) {
        item(2, PsText("存货一级类组"), FormatString("%d个", shape.firstLevel));
        item(2, PsText("货物数(末级)"), FormatString("%d个", shape.leaves));
        item(2, PsText("存货类组"), FormatString("%d个", shape.all - shape.leaves));
        QString details;
        for (int i = 0; i < shape.widths.size(); ++i)
            details += FormatString("%d级最大级长：%d\r\n", i + 1, shape.widths[i]);
        item(2, PsText("存货目录级数及各级级最大级长"),
             shape.widths.isEmpty() ? PsText("未设置存货目录") : FormatString("%d级", int(shape.widths.size())), details);
    } else {
        // When the catalogue cannot be read, its four topics still appear, each with the error, so
        // the page keeps the same rows.
        for (const char* topic : {"存货一级类组", "货物数(末级)", "存货类组", "存货目录级数及各级级最大级长"})
            item(0, PsText(topic), error);
    }
    {
        QStringList lists[1];
        bool ok = true;
        const int n = db->QueryStringColumns(QStringLiteral("Select distinct rtrim(BEN) From CH Order By rtrim(BEN)"),
                                             QString(), QVariantList(), lists, 1, &ok);
        QString details;
        for (const QString& value : std::as_const(lists[0]))
            details += CCh::GetCostMethodName(TextToInt(value)) + QStringLiteral("\r\n");
        if (ok)
            item(2, PsText("成本核算方法"), FormatString("%d种", n), details);
        else
            item(0, PsText("成本核算方法"), db->LastError());
    }
    // Unlike the month-end and new-year checks, this looks at one month only and at the current
    // unit.
    CNumberSeriesRange range;
    range.unit = KxContext().GetUnitCode();
    range.month = year + month;
    range.upTo = false;
    // `function` is a template parameter, so static methods and lambdas can both be passed. A
    // passed check gets image 2 when it only informs and 1 otherwise; a failed one gets 0 in both
    // cases.
    const auto check = [&](const char* topic, bool information, auto function) {
        QString state, details;
        const bool passed = function(db, range, &state, &details);
        item(information && passed ? 2 : passed ? 1 : 0, PsText(topic), state, details);
    };
    check("单据数目", true, &CStockDocEngine::CountDocuments);
    // CheckPendingDocuments takes a document kind as well, so a lambda fixes it to fit the common
    // signature.
    check("单据复核情况", false, [](CKxDatabase* d, const CNumberSeriesRange& r, QString* s, QString* t) {
        return CStockDocEngine::CheckPendingDocuments(d, 4, r, s, t);
    });
    check("内部调拨单对方确认入库情况", false, [](CKxDatabase* d, const CNumberSeriesRange& r, QString* s, QString* t) {
        return CStockDocEngine::CheckPendingDocuments(d, 5, r, s, t);
    });
    check("单据号的连续性", false, &CStockDocEngine::CheckNumberContinuity);
    check("单据号的序时性", false, &CStockDocEngine::CheckNumberDateOrder);
    if (GetInventoryParamInt(1) != 0) {
        // All the kinds are reported here, without stopping at a difference, and each adds its own
        // lines to the page.
        for (const int kind : kLinkKinds)
            CStockDocEngine::BuildLinkSet(kind, db).ReportBalanceComparison(db, range.unit, range.month, &lines);
    }
}

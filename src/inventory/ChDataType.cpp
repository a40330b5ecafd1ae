/*
 * Plugs inventory into the application framework: it registers a maker for the type "CH", then
 * answers the framework's questions about templates, tables, rights, log operations, code
 * references and the entry tree. RegisterMaker also hooks the stock engine into year carry,
 * opening balances and parameter changes. AddEntries builds the tree from keys above kBase, and
 * RunEntry turns a chosen key back into an offset for a runner that the windows install. The
 * runner and the link-set source are process-wide slots that may be empty, so their users test
 * them first. Template numbers, right codes and key offsets are repeated as literals across these
 * methods and must be changed together.
 */
#include "ChDataType.h"
#include "InventoryUpgrade.h"
#include "KxPrompt.h"

#include "BookCardField.h"
#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "ChxjRecord.h"
#include "ImageStore.h"
#include "InventoryParams.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxTemplateMakers.h"
#include "KxText.h"
#include "PrintSettings.h"
#include "StockDocEngine.h"
#include "SystemModule.h"
#include "ToZwLink.h"

#include <memory>

namespace {

QString Utf(const char* text) { return QString::fromUtf8(text); }

// The slot lives inside the function, so it is constructed on first use and can be filled from
// another unit's static initialisation. It returns a reference because SetEntryRunner moves out of
// it and assigns to it.
CChDataType::EntryRunner& Runner()
{
    static CChDataType::EntryRunner runner;
    return runner;
}

CChDataType::LinkSetSource& LinkSets()
{
    static CChDataType::LinkSetSource source;
    return source;
}

// The six stock document tables in the order PCH0, DCH0, PCH1, DCH1, PCH2, DCH2.
struct DocTable
{
    int docClass;
    bool directory;
    QString name;
    QString caption;
};

// Builds the list afresh on each call. The index gives both parts: i = 3 is class 3 / 2 = 1 and,
// being odd, the directory table, so DCH1. AddCodeReferences takes the first two elements as the
// class 0 pair, so the order matters.
QList<DocTable> DocTables()
{
    QList<DocTable> tables;
    for (int i = 0; i < 6; ++i) {
        const int c = i / 2;
        const bool d = i % 2 != 0;
        tables.append({c, d, GetStockDocTableName(c, d), GetDocTableTitle(c, d)});
    }
    return tables;
}

// The tables of the code lists kept in the module: warehouses and departments (kinds 0-4),
// customers (0, 1), reasons and purposes (0, 1).
const char* const kLbTables[] = {"ChLb", "ChDep", "ChCj", "ChLs", "ChBm"};
// Runs parallel to kLbTables. The index is the CChLb kind, and the KXDW references read both
// arrays with the same subscript.
const char* const kLbCaptions[] = {"存货仓库", "存货销售部门", "产品", "存货零售部门", "存货领用部门"};

// True while no database is open. AddEntries then has to build the tree without asking the data
// file anything.
bool IsStartupState()
{
    CKxDatabase* db = KxContext().GetDatabase();
    return !db || !db->IsOpen();
}

} // namespace

CChDataType::CChDataType() = default;

void CChDataType::RegisterMaker()
{
    // The maker yields a new object each time, so state that must outlive one object sits in the
    // file-level slots and not in members.
    AddKxDataTypeMaker(QStringLiteral("CH"), [] { return std::make_unique<CChDataType>(); });
    InstallPartnerOpeningBalances();
    InstallItemOpeningBalances();
    // The stock books of the new year come from the stock engine's carry.
    SetStockBooksCarry([](CKxDatabase* source, CKxDatabase* target, int, QString* message) {
        return CStockDocEngine::CarryForwardToNewYear(source, target, message);
    });
    // A parameter change renumbers the documents or cuts the ledger link in its transaction.
    CStockDocEngine::InstallParamSideActions();
}

QList<CToZwLinkSet> CChDataType::GetLinkSets()
{
    // Without an installed source the answer is an empty list, which callers can loop over without
    // a test.
    return LinkSets() ? LinkSets()() : QList<CToZwLinkSet>();
}

// Hands back the former runner so that a caller can put it back later. The old value is moved out
// before the new one is assigned; the other order would lose it.
CChDataType::EntryRunner CChDataType::SetEntryRunner(EntryRunner runner)
{
    EntryRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

CChDataType::LinkSetSource CChDataType::SetLinkSetSource(LinkSetSource source)
{
    LinkSetSource previous = std::move(LinkSets());
    LinkSets() = std::move(source);
    return previous;
}

void CChDataType::RegisterTemplates()
{
    m_nType = kModule;
    m_strName = Utf("存货");
    m_nResourceId = 313;
    // Parameter values read before this point are dropped, so later reads fetch them again.
    ResetInventoryParamCache();
    struct T
    {
        int number;
        bool variant;
    };
    // Each number passed to the doc helper in AddEntries has its template here. A new document
    // entry needs a row in this table as well as a document and a frame maker installed under the
    // same number.
    static const T templates[] = {{150, false}, {151, false}, {152, false}, {154, false}, {155, false}, {156, true},
                                  {157, true},  {159, true},  {160, true},  {162, true},  {164, true},  {166, false},
                                  {167, false}, {168, false}, {169, false}, {350, false}, {351, true},  {352, false}};
    for (const T& t : templates) {
        // The documents and frames come with the inventory windows, installed by number.
        auto docTemplate = std::make_unique<CKxDocTemplate>(m_nResourceId, KxInstalledDocumentMaker(t.number),
                                                            KxInstalledFrameMaker(t.number), t.number, false);
        docTemplate->m_nFlag = t.variant ? 1 : 0;
        AddDocTemplate(std::move(docTemplate));
    }
}

// Works in three stages: ask, convert, create. A failure in the first two returns at once, before
// a table is created; in the last stage a failure is only remembered and the remaining tables are
// still tried.
bool CChDataType::CreateTables(CKxDatabase* db)
{
    // An older file is converted first; one that could not be is left alone entirely.
    // The one question of the conversion is asked before it begins.
    CInventoryUpgrade upgrade(db);
    QList<int> sides;
    if (!upgrade.ListSettlementQuestions(&sides)) {
        KxError(db->LastError());
        return false;
    }
    // One question per listed side, where sign 1 is payable and the other is receivable. Only Yes
    // sets the link; No and Cancel both store FALSE, so Cancel does not stop the conversion.
    for (const int sign : std::as_const(sides))
        upgrade.SetSettlementLink(sign, KxAskYesNoCancel(QStringLiteral("应%1货款结算需要与复式账连接吗？")
                                                             .arg(sign == 1 ? QStringLiteral("付") : QStringLiteral("收")))
                                            == IDYES);
    QString message;
    // An upgrade can fail with an empty message. The method then returns FALSE without showing
    // anything.
    if (!upgrade.Upgrade(&message)) {
        if (!message.isEmpty())
            KxError(message);
        return false;
    }
    // Every step is tried; the file's version is stamped only when all succeeded.
    bool ok = CImageStore::CreateTable(db, kModule);
    // The call stands left of && so that it runs even when ok is already FALSE. Written as "ok &&
    // CreateTable(...)", the first failure would skip every later table.
    ok = CChd().CreateTable(db, 0) && ok;
    ok = CChTaxRate().CreateTable(db, 0) && ok;
    for (int kind = 0; kind < 5; ++kind)
        ok = CChLb(kind).CreateTable(db, kind) && ok;
    for (int kind = 0; kind < 2; ++kind)
        ok = CChFun(kind).CreateTable(db, kind) && ok;
    ok = CChx().CreateTable(db, 0) && ok;
    ok = CChDesh().CreateTable(db, 0) && ok;
    ok = CCh().CreateTable(db, 0) && ok;
    // The default classes are inserted only when their table could be created; a failure of either
    // part makes the whole result FALSE.
    ok = CChz().CreateTable(db, 0) && CChz::InsertDefaultClasses(db) && ok;
    for (int kind = 0; kind < 2; ++kind)
        ok = CChKh(kind).CreateTable(db, kind) && ok;
    for (int kind = 0; kind < 2; ++kind)
        ok = CChxjRecord::CreateTable(db, kind) && ok;
    // Covers the three document classes, each with its record and directory table, six calls in
    // all.
    for (const DocTable& t : DocTables())
        ok = CreateStockDocTable(db, t.docClass, t.directory) && ok;
    ok = CBookCardField::CreateTable(db, kModule) && ok;
    return ok;
}

bool CChDataType::AddFormulaVariables(CKxDatabase* db, int year)
{
    // The zero tax rate is added only after the base class has succeeded, and a failure of either
    // is reported as failure of the whole step.
    return CFormDataType::AddFormulaVariables(db, year) && CChTaxRate::InsertZeroRate(db);
}

void CChDataType::AfterLogin(CKxDatabase*)
{
    // Values cached before the login may belong to another data file. The menu and the rights list
    // depend on these parameters, so they must be read anew.
    ResetInventoryParamCache();
}

// Fills two parallel lists, code and name at the same index. The codes are text with a leading
// zero where needed, and AddEntries passes some of the same codes, such as "80", "82" and "88", so
// a code changed here must be changed there.
void CChDataType::GetFunctionRights(QStringList& codes, QStringList& names)
{
    const auto add = [&](const QString& code, const QString& name) {
        codes.append(code);
        names.append(name);
    };
    static const char* const fixed[][2] = {
        {"01", "业务月"},         {"02", "核算参数设置"},     {"07", "会计连接设置"},   {"06", "账务信息"},
        {"08", "存货税率"},       {"03", "仓库"},             {"09", "存货类别"},       {"04", "存货目录"},
        {"05", "存货年初余额"},   {"61", "销售部门"},         {"62", "应付客户"},       {"64", "应付客户年初余额"},
        {"74", "应收客户"},       {"75", "应收客户年初余额"}, {"63", "资金账户"},       {"65", "产品目录"},
        {"66", "零售部门"},       {"67", "领用部门"},         {"68", "其它入库来由"},   {"69", "其它出库用途"},
        {"79", "销售价种"},       {"80", "销售价格表查询"},   {"81", "销售价格表操作"}, {"84", "自由定价开单"},
        {"82", "计划储量表查询"}, {"83", "计划储量表操作"},   {"85", "储量监控情况表"}, {"86", "货款结算不受额度控制"},
        {"87", "不受效期控制开单"}, {"88", "单据号重排"},
    };
    for (const auto& f : fixed)
        add(QString::fromLatin1(f[0]), Utf(f[1]));
    // A right covers a class and kind, not a direction: a type valid for receipts, issues or both
    // is added once. The directions get rights of their own in the next loop.
    for (int c = 2; c >= 0; --c)
        for (int k = 0; k <= 7; ++k)
            if (IsValidStockDocType(c, k, 1) || IsValidStockDocType(c, k, -1))
                add(GetDocTypeRightCode(c, k), GetBusinessGroupName(c, k) + GetDocClassName(c, k));
    for (int sign : {1, -1})
        add(GetDirectionRightCode(sign), GetDirectionRightName(sign));
    // Step 1 is always left out, and steps 2, 3 and 7 appear only when parameters 5, 4 and 1 are
    // not 0. With all three set the loop adds nine rights; with all three at 0 it adds six, for
    // steps -2, -1, 0, 4, 5 and 6. GetLogOperations repeats this condition.
    for (int step = -2; step <= 7; ++step) {
        if (step == 1 || (step == 2 && GetInventoryParamInt(5) == 0) || (step == 3 && GetInventoryParamInt(4) == 0)
            || (step == 7 && GetInventoryParamInt(1) == 0))
            continue;
        add(GetFlowStepRightCode(step), GetFlowStepRightName(step));
    }
    static const char* const ledger[][2] = {{"70", "按月计算出库成本"}, {"71", "存货明细账"},     {"72", "应付货款明细账"},
                                            {"73", "应收货款明细账"},   {"76", "存货余额表"},     {"77", "应付货款余额表"},
                                            {"78", "应收货款余额表"}};
    for (const auto& l : ledger)
        add(QString::fromLatin1(l[0]), Utf(l[1]));
}

// Lists the places where a code of the given table may be stored, one entry per index over five
// parallel lists. The entries are appended, so what the caller already has in the lists stays.
void CChDataType::AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns,
                                    QStringList& captions, QStringList& fileConditions, QStringList& serverConditions)
{
    // Both sides are upper-cased for the comparison, so "ChLb" and "CHLB" name the same table. The
    // entries keep the spelling written here.
    const QString t = table.toUpper();
    const auto add = [&](const QString& name, const QString& column, const QString& caption, const QString& condition) {
        tables.append(name);
        columns.append(column);
        captions.append(caption);
        fileConditions.append(condition);
        serverConditions.append(QString());
    };
    const auto is = [&](const char* name) { return t == QString::fromLatin1(name).toUpper(); };
    const QList<DocTable> docs = DocTables();

    // Operator grants for several tables share TABOPR and are told apart by TNA, so the condition
    // must name the table; the code alone would also match another table's grants.
    for (const char* name : {"ChLb", "ChDep", "ChCj", "ChLs", "ChBm", "Chx"})
        if (is(name))
            add(QStringLiteral("TABOPR"), QStringLiteral("KNO"), QString::fromLatin1(name) + Utf("授权操作员"),
                QStringLiteral("TNA='") + QString::fromLatin1(name) + u'\'');
    // An operator code can stand in any of OPR0 to OPR8, which gives nine entries for each of the
    // six document tables, 54 in all, plus two for the price table.
    if (is("OPR")) {
        for (const DocTable& d : docs)
            for (int j = 0; j <= 8; ++j)
                add(d.name, QStringLiteral("OPR%1").arg(j), d.caption, QString());
        for (int j = 0; j <= 1; ++j)
            add(QStringLiteral("Chxj"), QStringLiteral("OPR%1").arg(j), Utf("存货销售价格表"), QString());
    }
    // Captions in this branch carry a leading digit, 0 for the two partner tables and 1 for the
    // others, which no other branch adds. Keep it on new entries.
    if (is("KXDW")) {
        for (int k = 0; k < 5; ++k)
            add(QString::fromLatin1(kLbTables[k]), QStringLiteral("HDO"), u'1' + Utf(kLbCaptions[k]), QString());
        add(QStringLiteral("CHKH0"), QStringLiteral("HDO"), Utf("0应付客户"), QString());
        add(QStringLiteral("CHKH1"), QStringLiteral("HDO"), Utf("0应收客户"), QString());
        add(QStringLiteral("ChDesh"), QStringLiteral("HDO"), Utf("1存货购销资金账户"), QString());
        for (const DocTable& d : docs) {
            add(d.name, QStringLiteral("HDO"), u'1' + d.caption, QString());
            // FDO is a second unit column. It counts as a reference only on rows of kinds 3 and 4
            // whose fDH is filled.
            add(d.name, QStringLiteral("FDO"), u'1' + d.caption, QStringLiteral("fDH<>'' And (YW='3' Or YW='4')"));
        }
    }
    // At most one branch applies to a table, and it is tried for each of the six document tables.
    // The class test limits it further: partners are looked for in classes 0 and 1, four tables,
    // and the codes tested with c == 0 in two.
    for (const DocTable& d : docs) {
        const int c = d.docClass;
        if (is("CH")) {
            add(d.name, QStringLiteral("KNO"), d.caption, QString());
        } else if (is("CHZ")) {
            add(d.name, QStringLiteral("CHZ"), d.caption, QString());
        } else if (is("CHD")) {
            add(d.name, QStringLiteral("CHD"), d.caption, QString());
        } else if (is("ChDep")) {
            add(d.name, QStringLiteral("FNO2"), d.caption, QStringLiteral("yw='0' And F<0"));
            add(d.name, QStringLiteral("FDO:fFNO2"), d.caption, QStringLiteral("yw='0' And F<0 And fDH<>''"));
        } else if (is("CHKH0")) {
            // FNO holds codes of different tables depending on the row. The sign of F separates
            // payable partners (F>0) from receivable ones (F<0), and yw the kind of business;
            // without the condition an equal code of another table would count as a use.
            if (c < 2)
                add(d.name, QStringLiteral("FNO"), d.caption, QStringLiteral("(yw='' Or yw='0' Or yw='7') And F>0 And FNO<>''"));
        } else if (is("CHKH1")) {
            if (c < 2)
                add(d.name, QStringLiteral("FNO"), d.caption, QStringLiteral("(yw='' Or yw='0' Or yw='7') And F<0 And FNO<>''"));
        } else if (is("ChCj")) {
            if (c == 0)
                add(d.name, QStringLiteral("FNO"), d.caption, QStringLiteral("yw='1'"));
        } else if (is("ChLs")) {
            if (c == 0)
                add(d.name, QStringLiteral("FNO"), d.caption, QStringLiteral("yw='2'"));
        } else if (is("ChBm")) {
            if (c == 0)
                add(d.name, QStringLiteral("FNO"), d.caption, QStringLiteral("yw='5' And F<0"));
        } else if (is("CHRSN")) {
            if (c == 0)
                add(d.name, QStringLiteral("FNO"), d.caption, QStringLiteral("yw='5' And F>0"));
        } else if (is("CHFUN")) {
            if (c == 0)
                add(d.name, QStringLiteral("FNO2"), d.caption, QStringLiteral("yw='5' And F<0"));
        } else if (is("ChLb")) {
            // A warehouse can stand in three places of a class 0 row: LNO on any row, FNO on kinds
            // 3 and 4, and fLNO together with FDO when fDH is filled.
            if (c == 0) {
                add(d.name, QStringLiteral("LNO"), d.caption, QString());
                add(d.name, QStringLiteral("FNO"), d.caption, QStringLiteral("(YW='3' Or YW='4')"));
                add(d.name, QStringLiteral("FDO:fLNO"), d.caption, QStringLiteral("fDH<>''"));
            }
        } else if (is("ChDesh")) {
            if (c == 0)
                add(d.name, QStringLiteral("JNO"), d.caption, QStringLiteral("(yw='0' Or yw='7') And OPR5<>''"));
        }
    }
    if (is("CH")) {
        add(QStringLiteral("ChImage"), QStringLiteral("KNO"), Utf("存货图片"), QString());
        add(QStringLiteral("Chxj"), QStringLiteral("KNO"), Utf("销售价格表"), QString());
        add(QStringLiteral("Chnum"), QStringLiteral("KNO"), Utf("计划储量表"), QString());
    }
    // For these two tables the referring column has the same name as the table, so one string
    // serves both as test and as column.
    for (const char* column : {"CHZ", "CHD"}) {
        if (!is(column))
            continue;
        add(QStringLiteral("CH"), QString::fromLatin1(column), Utf("存货目录"), QString());
        add(QStringLiteral("Chxj"), QString::fromLatin1(column), Utf("销售价格表"), QString());
        add(QStringLiteral("Chnum"), QString::fromLatin1(column), Utf("计划储量表"), QString());
    }
    if (is("Chx"))
        add(QStringLiteral("Chxj"), QStringLiteral("CHX"), Utf("销售价格表"), QString());
    if (LinkSets()) {
        // The link sets receive the table name as it was passed in, not the upper-cased copy, and
        // they append to only four of the five lists.
        for (const CToZwLinkSet& set : LinkSets()())
            set.AddWhereUsedEntries(table, tables, columns, captions, fileConditions);
        // Brings the fifth list back to the common length. If the sets appended three entries,
        // three empty server conditions follow, so each index again describes one entry.
        while (serverConditions.size() < fileConditions.size())
            serverConditions.append(QString());
    }
    // This name stands for no table of its own. It asks for the column groups of the class 0 pair:
    // j = 0 gives "TT0,Cer0,,OPR7" and j = 1 gives "TT1,Cer1,,OPR8".
    if (is("CERDIR_UPDATE_CER_1")) {
        for (const DocTable& d : docs.mid(0, 2))
            for (int j = 0; j <= 1; ++j)
                add(d.name, QStringLiteral("TT%1,Cer%1,,OPR%2").arg(j).arg(7 + j), d.caption, QString());
    }
}

// Changes only the listed forms; for the others the settings stay as the caller filled them.
void CChDataType::SetDefaultPrintSettings(int form, const QString&, CPrintSettings* settings)
{
    if (!settings)
        return;
    if (form == 150) {
        settings->PageRow = 50;
        settings->PageWidth = 2100;
        settings->PageLength = 2970;
        settings->Portrait = 0;
        settings->PageLeft = 600;
        settings->PageTop = 500;
        settings->PageRight = 200;
        settings->PageBottom = 450;
        // In the Windows font structure a negative height asks for the character height, a
        // positive one for the cell height, so the sign has to stay.
        settings->Fonts[2].lfHeight = -14;
    } else if (form >= 152 && form <= 154) {
        settings->Portrait = 0;
    }
}

void CChDataType::GetLogOperations(QList<int>& numbers, QStringList& names)
{
    // Log numbers are a separate series from the right codes in GetFunctionRights: warehouses are
    // 2 here and "03" there, the item catalogue 3 here and "04" there. Do not derive one from the
    // other.
    static const struct
    {
        int number;
        const char* name;
    } fixed[] = {{0, "业务月"},    {1, "参数设置"},     {7, "会计连接设置"}, {4, "账务信息"},     {8, "存货税率"},
                 {2, "仓库"},      {9, "存货类别"},     {3, "存货目录"},     {61, "销售部门"},    {62, "应付客户"},
                 {74, "应收客户"}, {63, "资金账户"},    {65, "产品目录"},    {66, "零售部门"},    {67, "领用部门"},
                 {68, "其它入库来由"}, {69, "其它出库用途"}, {79, "销售价种"}, {81, "销售价格表"}, {83, "库存储量表"}};
    for (const auto& f : fixed) {
        numbers.append(f.number);
        names.append(Utf(f.name));
    }
    for (int step = 0; step <= 7; ++step) {
        if (step == 1 || (step == 2 && GetInventoryParamInt(5) == 0) || (step == 3 && GetInventoryParamInt(4) == 0)
            || (step == 7 && GetInventoryParamInt(1) == 0))
            continue;
        // Flow steps take the log numbers from 30 up, so step 4 is logged as 34. Unlike the
        // rights, the list starts at step 0 and leaves out the negative steps.
        numbers.append(30 + step);
        names.append(CStockDocEngine::GetFlowStepName(0, 0, 0, step, 2));
    }
    numbers.append(70);
    names.append(Utf("按月计算出库成本"));
}

int CChDataType::GetMonthSetting(QString* name)
{
    if (name)
        *name = Utf("业务月");
    return 1;
}

// The names are joined by single blanks, so a table name must not contain one. The list has 17
// names: the catalogue, five warehouse and department tables, five further code tables and six
// document tables.
QString CChDataType::GetDataTables()
{
    QStringList names = {QStringLiteral("CH")};
    for (const char* t : kLbTables)
        names.append(QString::fromLatin1(t));
    names << QStringLiteral("CHKH0") << QStringLiteral("CHKH1") << QStringLiteral("ChDesh") << QStringLiteral("CHRSN")
          << QStringLiteral("CHFUN");
    for (const DocTable& d : DocTables())
        names.append(d.name);
    return names.join(u' ');
}

bool CChDataType::IsEntryAvailable(int)
{
    return true;
}

// More than one unit or more than one warehouse is enough: one unit with two warehouses gives
// TRUE, one of each gives FALSE. AddEntries shows the document kinds 3 and 4 only when this holds.
bool CChDataType::HasSeveralWarehouses(CKxDatabase* db)
{
    if (!db || !db->IsOpen())
        return false;
    // A table not made yet holds no units or warehouses.
    for (const QString& table : {QStringLiteral("KXDW"), QStringLiteral("ChLb")}) {
        // A count that could not be read is not trusted as "several"; the loop just goes on to the
        // next table.
        bool ok = true;
        if (db->TableExists(table) && db->CountRecords(table, QString(), QString(), &ok) > 1 && ok)
            return true;
    }
    return false;
}

// Builds the whole tree in display order, each parent before its children. Plain entries get a key
// above kBase and come back through RunEntry, while document entries carry a template number and a
// parameter that tells apart entries sharing one template.
void CChDataType::AddEntries()
{
    const int B = kBase;
    // key, second number (-1 the same), parent, template flag, parameter, caption, title,
    // format-lock, right, icon.
    const auto item = [&](int key, int parent, const QString& caption, const char* right, int icon) {
        AddFormEntry(key, -1, parent, false, 0, caption, QString(), true, QString::fromLatin1(right), icon, false);
    };
    const auto doc = [&](int number, int second, int parent, int parameter, const QString& caption, bool lock,
                         const QString& right, int icon, const QString& title = QString()) {
        AddFormEntry(number, second, parent, true, parameter, caption, title, lock, right, icon, false);
    };
    const bool startup = IsStartupState();

    item(B, 0, Utf("设置"), "", 0);
    item(B + 1, B, Utf("业务月"), "", 520);
    item(B + 2, B, Utf("核算参数"), "", 515);
    item(B + 16, B, Utf("存货税率"), "", 320);
    item(B + 4, B, Utf("仓库"), "", 506);
    item(B + 17, B, Utf("存货分类"), "", 578);
    doc(168, -1, B, 0, Utf("存货目录及年初余额"), true, QString(), 550);
    item(B + 11, B, Utf("资金账户"), "", 312);
    item(B + 22, B, Utf("单据号重排"), "88", 597);
    // With no database open the parameter is not read and the entry is shown. The kinds 3 and 4
    // are treated the other way round: they are left out at that stage.
    if (startup || GetInventoryParamInt(1) != 0)
        doc(155, -1, B, 0, Utf("会计连接"), true, QString(), 565);
    item(B + 15, B, Utf("账务信息"), "", 594);

    const bool several = !startup && HasSeveralWarehouses(KxContext().GetDatabase());
    static const char* const departments[] = {"销售部门", "产品", "零售部门", "领用部门"};
    static const int departmentIcons[] = {564, 318, 564, 601};
    for (int k = 0; k <= 6; ++k) {
        for (int s : {1, -1}) {
            // The pseudo class -1 stands for the settlement documents, kind 7 in class 0. It is
            // taken only while k is 0, which puts each settlement group directly after the kind 0
            // groups of the same direction.
            for (int c : {2, 1, 0, -1}) {
                int kind = k;
                int docClass = c;
                if (c == -1) {
                    if (k != 0)
                        continue;
                    kind = 7;
                    docClass = 0;
                }
                // This combination comes up once in the loops, so the sales price group is added
                // once, just ahead of the class 0 sales group.
                if (c == 0 && k == 0 && s == -1) {
                    item(B + 21, 0, Utf("销价管理"), "", 0);
                    item(B + 19, B + 21, Utf("销售价种"), "", 605);
                    doc(169, -1, B + 21, 0, Utf("销售价格表"), false, QStringLiteral("80"), 532);
                }
                if (!IsValidStockDocType(docClass, kind, s))
                    continue;
                if ((kind == 3 || kind == 4) && !several)
                    continue;
                // For s = 1 and kind 0 the offsets are 81, 97 and 99 for classes 0, 1 and 2;
                // settlements get 94 and 95. Class 1 kind 1 and class 2 kind 0 would both give 98
                // or 99, so the keys are distinct only while the valid types do not include both.
                const int g = B + 80 + 2 * kind + (s > 0 ? 1 : 0) + (docClass > 0 ? 2 * docClass + 14 : 0);
                QString caption = CStockDocEngine::GetBusinessTypeName(docClass, kind, s);
                if (docClass > 0 && kind != 6)
                    caption += GetDocClassName(docClass, kind);
                item(g, 0, caption, "", 0);
                // Class 2 groups get no code lists. The same list may be added under several
                // groups with the same key, since the key names the list and not its place in the
                // tree.
                if (docClass < 2) {
                    int d = -1;
                    if (kind == 0 && s < 0)
                        d = 0;
                    else if (kind == 1)
                        d = 1;
                    else if (kind == 2)
                        d = 2;
                    else if (kind == 5 && s < 0)
                        d = 3;
                    // The offset is 4 plus the CChLb kind: warehouses are 4 in the settings group,
                    // and here d = 0 to 3 gives 5 to 8 for kinds 1 to 4.
                    if (d >= 0)
                        item(B + 5 + d, g, Utf(departments[d]), "", departmentIcons[d]);
                    if (kind == 5)
                        item(B + 12 + (s > 0 ? 0 : 1), g, s > 0 ? Utf("来由") : Utf("用途"), "", s > 0 ? 583 : 521);
                    if (kind == 0)
                        item(B + 9 + (s > 0 ? 0 : 1), g, FormatString(Utf("应%s客户"), GetPayReceiveChar(s)), "", 551);
                }
                const QString className = GetDocClassName(docClass, kind);
                if (kind <= 6) {
                    // Direction, class and kind are packed into the entry's parameter, so five
                    // templates serve every document type of kinds 0 to 6.
                    const int code = CStockDocEngine::EncodeDocType(s, docClass, kind);
                    doc(150, -1, g, code, className + Utf("操作"), false, QString(), GetStockDocTypeIcon(docClass, kind, s));
                    doc(166, -1, g, code, className + Utf("明细表"), true, QString(), 526);
                    doc(167, -1, g, code, className + Utf("汇总表"), true, QString(), 568);
                    doc(350, -1, g, code, Utf("分类汇总表"), true, QString(), 574);
                    doc(352, -1, g, code, Utf("栏分类汇总表"), true, QString(), 528);
                } else {
                    doc(151, -1, g, s > 0 ? 0 : 1, className + Utf("操作"), true, QString(), GetStockDocTypeIcon(0, 7, s));
                    // r is 0 for payables and 1 for receivables and shifts both the parameter and
                    // the right. The receivables ledger thus has parameter 153 and right "73", the
                    // payables ledger 152 and "72", matching the codes listed in
                    // GetFunctionRights.
                    const int r = s < 0 ? 1 : 0;
                    const QString x = GetPayReceiveChar(s);
                    const QString right72 = QString::number(72 + r);
                    const QString right77 = QString::number(77 + r);
                    doc(152, -1, g, 152 + r, FormatString(Utf("应%s货款明细账"), x), true, right72, r ? 508 : 518);
                    doc(157, -1, g, 157 + r, FormatString(Utf("应%s货款余额表"), x), true, right77, 529);
                    doc(160, -1, g, 160 + r, FormatString(Utf("应%s货款余额及发生额表"), x), true, right77, 530);
                    doc(162, -1, g, 162 + r, FormatString(Utf("实%s货款明细表"), x), true, right77, 516);
                    doc(164, -1, g, 164 + r, FormatString(Utf("实%s货款汇总表"), x), true, right77, 527);
                }
            }
        }
    }

    item(B + 20, 0, Utf("储量管理"), "", 0);
    // Template 169 also serves the sales price table above; parameter 1 selects the planned stock
    // levels and 0 the prices, each under its own right.
    doc(169, -1, B + 20, 1, Utf("计划储量表"), false, QStringLiteral("82"), 561);
    doc(351, -1, B + 20, 1, Utf("储量监控情况表"), true, QStringLiteral("85"), 552);

    item(B + 18, 0, Utf("库存账表"), "", 0);
    item(B + 14, B + 18, Utf("成本计算"), "", 555);
    doc(154, -1, B + 18, 0, Utf("存货明细账"), true, QStringLiteral("71"), 533, Utf("存货明细账查询"));
    doc(156, -1, B + 18, 0, Utf("存货余额表"), true, QStringLiteral("76"), 529);
    // The index is also the template's parameter, so the order of the captions is fixed: 0 is the
    // full table, 1 and 2 quantity and cost balances, 3 and 4 quantity and cost changes, 5 and 6
    // receipts and issues.
    for (int i = 0; i < 7; ++i) {
        QString caption;
        if (i == 0)
            caption = Utf("存货余额及发生额表");
        else if (i <= 2)
            caption = FormatString(Utf("存货%s余额及发生额表"), i == 1 ? Utf("数量") : Utf("成本"));
        else if (i <= 4)
            caption = FormatString(Utf("库存%s变动情况表"), i == 3 ? Utf("数量") : Utf("成本"));
        else
            caption = FormatString(Utf("%s库汇总表"), i == 5 ? Utf("入") : Utf("出"));
        doc(159, -1, B + 18, i, caption, true, QStringLiteral("76"), 530);
    }
}

void CChDataType::RunEntry(int key, int)
{
    // The runner receives the offset without kBase, so key B + 4 arrives as 4. The document group
    // headings built in AddEntries, offsets from 80 up, are not among the values filtered here.
    const int offset = key - kBase;
    // Headings and foreign numbers open nothing.
    if (offset <= 0 || offset >= 1000000 || offset == 18 || offset == 20 || offset == 21)
        return;
    // Until a runner is installed, choosing an entry does nothing and reports nothing.
    if (Runner())
        Runner()(offset);
}

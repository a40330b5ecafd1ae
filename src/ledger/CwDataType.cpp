/*
 * Describes the double-entry ledger (type 1) and the single-entry ledger (type 2) to the host
 * program: templates, function tree, rights, tables, where-used places, period changes, new-year
 * carry-over and accounting parameters. One base class does the work and branches on the kind, so
 * SetIdentity has to run before the rest; RegisterTemplates calls it first. OwnsSharedTables
 * decides which of the two modules makes the tables that both use. Voucher, cash-flow and cashier
 * work goes through interfaces fetched at the moment of use, and most steps are skipped when one
 * is absent. The free parameter functions at the end share a cache kept in the module object,
 * m_params, which counts as loaded while bit 1 of m_nParamFlags is set.
 */
#include "CwDataType.h"
#include "LedgerExchange.h"
#include "ExchangeRate.h"
#include "VoucherBook.h"

#include "CopyDatabaseTable.h"
#include "CwPrj.h"
#include "FormulaVarList.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperationBackup.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTemplateMakers.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "LedgerSeams.h"
#include "LedgerUpgrade.h"
#include "PrintSettings.h"
#include "SysCsParam.h"
#include "ToZwLink.h"
#include "Wbt.h"

#include <QDate>
#include <QHash>
#include <utility>

namespace {

// One runner serves both ledger kinds; RunEntry hands it the module object and the item key.
std::function<bool(CCwDataType*, int)> g_entryRunner;

// Gives null when the module is not found or is not a ledger, so callers have to test the result
// before touching the cache in it.
CCwDataType* LedgerModule(int module)
{
    return dynamic_cast<CCwDataType*>(FindModuleDataType(module, false));
}

// Each ledger kind keeps its parameters under its own group number in the parameter table: 4014
// for module 1, 4024 for module 2. Reading and writing must both go through here, or stored values
// would no longer be found.
int ParamGroup(int module)
{
    return module * 10 + 4004;
}

// Before the first log-in every item is in the catalogue; afterwards the other modules' items
// only while those modules are enabled.
bool ModuleAvailable(int type)
{
    CKxDatabase* db = KxContext().GetDatabase();
    return !db || !db->IsOpen() || FindModuleDataType(type, true);
}

} // namespace

// Type 0 is the appropriation voucher; types 1 to 6 are the six registers of the single-entry
// ledger. The position in the array is the type number, and rights, log numbers and parameter
// indexes are computed from it, so the order must not change. A number outside 0 to 6 gives an
// empty string.
QString GetSlipTypeName(int type)
{
    static const char16_t* names[] = {u"拨款凭证", u"支票", u"收付款单据", u"现金进账单", u"转账进账单", u"汇款单", u"缴款单"};
    return type >= 0 && type < 7 ? QString::fromUtf16(names[type]) : QString();
}

// ===== The descriptor ===========================================================================

CCwDataType::CCwDataType()
{
    // Twelve slots, one for each parameter index from 0 to 11. They stay blank until
    // GetLedgerParamText loads them.
    m_params = QStringList(12, QString());
}

CCwDataType::~CCwDataType() = default;

// The type number ends up in table names (CwBook1, CwDir1), parameter groups and log entries, so
// changing it would cut the ledger off from its stored data.
void CZwDataType::SetIdentity()
{
    m_nType = 1;
    m_strName = QStringLiteral("复式账");
    m_nResourceId = 309;
}

void CXmDataType::SetIdentity()
{
    m_nType = 2;
    m_strName = QStringLiteral("单式账");
    m_nResourceId = 310;
}

QString CCwDataType::VoucherWord() const
{
    return m_nType == 1 ? QStringLiteral("凭证") : QStringLiteral("单据");
}

// The double-entry ledger owns the shared tables whenever it exists; the single-entry ledger takes
// them over only when module 1 is not found. That way exactly one ledger module creates and
// carries them.
bool CCwDataType::OwnsSharedTables() const
{
    return m_nType == 1 || !FindModuleDataType(1, false);
}

namespace {

// The picker sits in a function-local static, so it is constructed on first use and can be
// installed from any point of start-up.
CCwDataType::ArgumentPicker& CwArgumentPicker()
{
    static CCwDataType::ArgumentPicker picker;
    return picker;
}

} // namespace

// Hands back the picker that was installed before, so a caller can put it back when it is done.
CCwDataType::ArgumentPicker CCwDataType::SetArgumentPicker(ArgumentPicker picker)
{
    return std::exchange(CwArgumentPicker(), std::move(picker));
}

// Without an installed picker the argument text comes back unchanged.
QString CCwDataType::PickFormulaArgument(int flag, const QString& text)
{
    return CwArgumentPicker() ? CwArgumentPicker()(this, flag, text) : text;
}

// Returns the previous runner, in the same way as SetArgumentPicker. An empty function switches
// the command items off, because RunEntry tests for it.
std::function<bool(CCwDataType*, int)> CCwDataType::SetEntryRunner(std::function<bool(CCwDataType*, int)> runner)
{
    return std::exchange(g_entryRunner, std::move(runner));
}

void CCwDataType::RegisterTemplates()
{
    // Must come first: the shared-table test, the choice of templates and the default resource
    // number below all use what it sets.
    SetIdentity();
    // The voucher engine serves the ledger's calls unless a stand-in was installed first.
    if (!MakeLedgerBookContext(nullptr, 1))
        InstallVoucherEngine();
    InstallLedgerExchange();
    m_nParamFlags = 0;
    // The group letter decides which kind registers a template: A, D and F go with the shared
    // tables, B and E with double entry, and C, through the default case, with single entry. A
    // single-entry ledger running beside module 1 therefore registers only group C and relies on
    // module 1 for the shared ones.
    struct T
    {
        char group;
        int number;
        int resource; // 0: the kind's own
        bool flag;
    };
    static const T templates[] = {
        {'A', 100, 0, false}, {'B', 103, 0, false}, {'B', 101, 0, false}, {'B', 102, 0, true},
        {'C', 121, 0, false}, {'C', 122, 0, false}, {'C', 123, 0, false}, {'C', 131, 0, true},
        {'C', 137, 0, true},  {'C', 201, 310, false}, {'C', 202, 310, false}, {'D', 108, 0, true},
        {'D', 104, 0, false}, {'D', 106, 0, false}, {'D', 115, 0, true},  {'D', 113, 0, false},
        {'E', 117, 0, true},  {'F', 110, 0, true},
    };
    const bool shared = OwnsSharedTables();
    for (const T& t : templates) {
        bool wanted = false;
        switch (t.group) {
        case 'A':
        case 'D':
        case 'F':
            wanted = shared;
            break;
        case 'B':
        case 'E':
            wanted = IsDoubleEntry();
            break;
        default:
            wanted = !IsDoubleEntry();
        }
        if (!wanted)
            continue;
        // --- installed template makers ---
        // The documents and frames come with the windows above the ledger, which install
        // their makers by template number at start-up; until then a template opens nothing.
        auto docTemplate = std::make_unique<CKxDocTemplate>(t.resource ? t.resource : m_nResourceId,
                                                            KxInstalledDocumentMaker(t.number),
                                                            KxInstalledFrameMaker(t.number), t.number, false);
        // --- end installed template makers ---
        docTemplate->m_nFlag = t.flag ? 1 : 0;
        AddDocTemplate(std::move(docTemplate));
    }
}

// Prepares a data file in a fixed order: backup, upgrade of old tables, creation of current
// tables, then the upgrade's closing step. It returns false as soon as the backup or an upgrade
// step fails, while failures during creation are collected and judged at the end.
bool CCwDataType::CreateTables(CKxDatabase* db)
{
    // The upgrade looks at the old tables before the current ones are made, and brings the
    // tables to the current layout after; a step that fails stops the preparation.
    CLedgerUpgrade upgrade(db, m_nType);
    // An existing data file of the session is backed up once, before its ledger tables change.
    if (OwnsSharedTables() && db == KxContext().GetDatabase()
        && (db->TableExists(QStringLiteral("CWPRG%1").arg(m_nType * 10)) || db->TableExists(QStringLiteral("SUBT"))
            || db->TableExists(QStringLiteral("XM")))
        && !KxBackupBeforeOperation())
        return false;
    if (!upgrade.UpgradeOldTables()) {
        KxError(upgrade.Message());
        return false;
    }
    // Each creation call stands to the left of "&& ok", so it runs even after an earlier one
    // failed. Writing "ok && ..." instead would skip all remaining tables after the first failure.
    bool ok = CCwPrj(m_nType).CreateTable(db, m_nType);
    if (OwnsSharedTables()) {
        ok = CCwPrj(-1).CreateTable(db, -1) && ok;
        ok = CWbt().CreateTable(db, 0) && ok;
        ok = CreateExchangeRateTable(db) && ok;
    }
    // The voucher tables, cards and templates are the voucher engine's; the cash-flow items
    // and the cashier's tables theirs.
    if (auto context = MakeLedgerBookContext(db, m_nType)) {
        ok = context->CreateBookCardTable() && ok;
        ok = context->CreateVoucherTables() && ok;
        ok = context->CreateTemplateTables() && ok;
    }
    // The shared card table is asked for with type -1, as the shared item table is above, and only
    // the owning module does so.
    if (OwnsSharedTables()) {
        if (auto context = MakeLedgerBookContext(db, -1))
            ok = context->CreateBookCardTable() && ok;
    }
    if (IsDoubleEntry()) {
        if (ICashFlowItems* items = CashFlowItems())
            ok = items->CreateTable(db) && ok;
    } else if (ILedgerCashier* cashier = LedgerCashier()) {
        ok = cashier->CreateTables(db) && ok;
    }
    if (IsDoubleEntry()) {
        // The note is shown whether or not the link table could be made; only the return value
        // counts towards success.
        QString note;
        ok = CreateToZwTable(db, QStringLiteral("ToZw"), &note) && ok;
        if (!note.isEmpty())
            KxInfo(note);
    }
    if (!ok)
        return false;
    // The closing upgrade step works on the current layout, so it is reached only when every table
    // above was created.
    if (!upgrade.RunAfterCreation()) {
        KxError(upgrade.Message());
        return false;
    }
    return true;
}

// Clearing the flags makes the next GetLedgerParamText call read the parameters from the new file
// instead of answering with those of the file open before.
void CCwDataType::AfterLogin(CKxDatabase* db)
{
    // Read again from the file just opened.
    m_nParamFlags = 0;
    if (IsDoubleEntry() && db)
        RunDailyBalanceCheck(db);
}

// The base class runs first, and its failure ends the work. After that the kind's own default rows
// are put in. An absent engine, cash-flow or cashier interface counts as success; one that is
// present and fails makes the whole call fail.
bool CCwDataType::AddFormulaVariables(CKxDatabase* db, int year)
{
    if (!CFormDataType::AddFormulaVariables(db, year))
        return false;
    if (IsDoubleEntry()) {
        if (auto context = MakeLedgerBookContext(db, 1); context && !context->InitCarryOverFlags())
            return false;
        if (ICashFlowItems* items = CashFlowItems(); items && !items->InsertDefaultItems(db))
            return false;
    } else if (ILedgerCashier* cashier = LedgerCashier(); cashier && !cashier->InsertDefaultBanks(db)) {
        return false;
    }
    return true;
}

// Only the double-entry ledger adds variables of its own, for the voucher year and the voucher
// year and month.
void CCwDataType::AddOwnFormulaVariables(CFormulaVarList& list)
{
    if (!IsDoubleEntry())
        return;
    list.SetVariable(QStringLiteral("#n"), QStringLiteral("pzt(0)"), 5, QStringLiteral("凭证年"));
    list.SetVariable(QStringLiteral("#y"), QStringLiteral("pzt()"), 5, QStringLiteral("凭证年月"));
}

// ===== Function tree, rights, operations ========================================================

void CCwDataType::AddEntries()
{
    // The two kinds share most of the tree. Entries under d or !d belong to one kind, and the rest
    // differ at most in the form number chosen by pick.
    const bool d = IsDoubleEntry();
    // A negative form means the form number equals the key. Document items use the key as their
    // template number as well, while group and command items pass -1 because they open no
    // template.
    const auto add = [&](int key, int form, int parent, bool doc, const char16_t* name, bool flag, const char* code,
                         int icon, const char16_t* title = u"") {
        AddFormEntry(key, doc ? key : -1, parent, doc, form < 0 ? key : form, QString::fromUtf16(name),
                     QString::fromUtf16(title), flag, QString::fromLatin1(code), icon, false);
    };
    // Chooses the form number by ledger kind. The opening-balance item, for example, opens
    // template 100 as form 100 in double entry and as form 120 in single entry.
    const auto pick = [&](int de, int se) { return d ? de : se; };
    add(10110, -1, 0, false, u"设置", true, "", 0);
    add(10101, -1, 10110, false, u"会计月", true, "04", 520);
    add(10102, -1, 10110, false, u"核算参数", true, "", 515);
    add(10111, -1, 10110, false, u"科目", true, "", 508);
    add(10112, -1, 10110, false, u"辅助科目", true, "", 315);
    add(10113, -1, 10110, false, u"外币", true, "", 518);
    add(100, pick(100, 120), 10110, true, u"年初余额", true, "01", 517);
    add(10114, -1, 10110, false, u"外币汇率", true, "07", 549);
    if (!d) {
        add(10120, -1, 0, false, u"票据", true, "45", 0);
        add(10116, -1, 10120, false, u"银行", true, "70", 554);
        add(10115, -1, 10120, false, u"资金账户", true, "45", 312);
        // Indexed by k - 1, so the icons must stay in the order of slip types 1 to 6. The right
        // code is 49 + 2k, giving 51 for type 1 and 61 for type 6, which are the query codes that
        // GetFunctionRights lists.
        static const int icons[] = {605, 529, 549, 596, 556, 526};
        for (int k = 1; k <= 6; ++k) {
            // One template for six registers: the form number carries the kind.
            AddFormEntry(202, 202, 10120, true, k, GetSlipTypeName(k), QString(), true, ZeroPadInt(49 + 2 * k, 2),
                         icons[k - 1], false);
        }
        add(201, -1, 10120, true, u"拨款单", true, "49", 505);
        add(10130, -1, 0, false, u"记账", false, "", 0);
        add(121, -1, 10130, true, u"按户记账", true, "10", 558);
        add(122, -1, 10130, true, u"按日分户记账", true, "10", 509);
        add(123, -1, 10130, true, u"账单", false, "10", 536);
        add(10135, -1, 0, false, u"对账", false, "", 0);
        add(131, -1, 10135, true, u"会计与出纳对账单", true, "16", 559);
        add(137, -1, 10135, true, u"余额调节表", true, "17", 523);
    } else {
        add(10130, -1, 0, false, u"凭证", false, "", 0);
        add(10131, -1, 10130, false, u"类别", true, "", 578);
        add(10132, -1, 10130, false, u"结转标志", true, "", 539);
        add(101, -1, 10130, true, u"操作及查询", false, "10", 536);
        add(10133, -1, 10130, false, u"分录模板", true, "", 528);
        add(102, -1, 10130, true, u"汇总", true, "11", 537);
    }
    add(10140, -1, 0, false, u"账簿", false, "", 0);
    // Template 104 appears several times in the tree, and only the form number tells the items
    // apart: 104 or 124 for the standard books, 105 or 125 for the movable ones, and 118 for the
    // cash-flow book.
    add(104, pick(104, 124), 10140, true, u"标准账簿", true, "30", 533);
    if (d) {
        // This item and the next belong to other modules, 21 and 7, so they are offered only while
        // ModuleAvailable accepts the module. Their four-digit right codes begin with that module
        // number.
        if (ModuleAvailable(21))
            add(301, -1, 10140, true, u"固定资产明细账", true, "2120", 318);
        if (ModuleAvailable(7))
            add(154, -1, 10140, true, u"存货明细账", true, "0771", 313, u"存货明细账查询");
        add(152, 152, 10140, true, u"应付货款明细账", true, "0772", 548);
        add(152, 153, 10140, true, u"应收货款明细账", true, "0773", 549);
    }
    add(104, pick(105, 125), 10140, true, u"活动账簿", true, "30", 534);
    add(108, pick(108, 128), 10140, true, u"利息计算", true, "19", 532);
    add(10150, -1, 0, false, u"余额表", true, "", 0);
    add(106, pick(106, 126), 10150, true, u"余额表", true, "31", 529);
    add(106, pick(107, 127), 10150, true, u"余额及发生额表", true, "31", 530);
    add(115, pick(115, 135), 10150, true, u"科目余额汇总表", true, "31", 547);
    add(115, pick(116, 136), 10150, true, u"单位余额汇总表", true, "31", 531);
    add(110, pick(110, 130), 0, true, u"辅助账明细表", true, "32", 568);
    add(10170, pick(113, 133), 0, false, u"往来核算", true, "", 0);
    add(113, pick(113, 133), 10170, true, u"往来账余额表", true, "35", 516);
    add(113, pick(119, 139), 10170, true, u"往来账账龄表", true, "44", 520);
    if (d) {
        add(10180, -1, 0, false, u"现金流量表", true, "", 0);
        add(103, -1, 10180, true, u"现金流量项目", true, "40", 548);
        add(104, 118, 10180, true, u"现金流量账", true, "42", 564);
        add(117, -1, 10180, true, u"现金流量表", true, "43", 569);
    }
    add(10190, -1, 0, false, u"数据管理及交换", true, "", 0);
    add(10191, -1, 10190, false, u"账务信息", true, "", 594);
    add(10192, -1, 10190, false, u"辅助账数据管理", true, "", 597);
    if (d) {
        add(10193, -1, 10190, false, u"导出标准接口数据", true, "37", 599);
        add(10194, -1, 10190, false, u"标准接口数据导入", true, "37", 600);
        add(10195, -1, 10190, false, u"其他软件数据转换", true, "37", 556);
    }
}

// Only command items, keyed from 10000 upwards, are handled here; without an installed runner they
// do nothing. New command items need a key of at least 10000, or they would be taken for document
// items.
void CCwDataType::RunEntry(int key, int templateNumber)
{
    // Document items (numbered below 10000) open through their templates, not here.
    Q_UNUSED(templateNumber);
    if (key < 10000)
        return;
    if (g_entryRunner)
        g_entryRunner(this, key);
}

// Fills two parallel lists, so a code and its name share one index. Codes are compared as text
// elsewhere, as with "05" in SetLedgerParam, and so must keep their leading zero.
void CCwDataType::GetFunctionRights(QStringList& codes, QStringList& names)
{
    const auto add = [&](const QString& code, const QString& name) {
        codes.append(code);
        names.append(name);
    };
    const auto addAll = [&](std::initializer_list<std::pair<const char*, const char16_t*>> list) {
        for (const auto& [code, name] : list)
            add(QString::fromLatin1(code), QString::fromUtf16(name));
    };
    addAll({{"04", u"会计月"}, {"05", u"核算参数"}, {"01", u"科目查询"}, {"02", u"科目设置"},
            {"03", u"科目年初余额"}, {"06", u"外币设置"}, {"07", u"外币汇率设置"}});
    // The same code can carry a different name in each kind: 16 is the carry-over mark in double
    // entry but the accountant-cashier reconciliation in single entry.
    if (IsDoubleEntry())
        addAll({{"10", u"凭证查询"}, {"11", u"凭证汇总"}, {"12", u"凭证制作"}, {"13", u"凭证复核登账"},
                {"16", u"凭证结转标志"}, {"14", u"凭证分类"}, {"38", u"重排凭证号"}, {"15", u"分录模板"}});
    else
        addAll({{"10", u"单据查询"}, {"12", u"单据制作、记账"}, {"13", u"单据复核登账"}, {"38", u"重排单据号"},
                {"16", u"会计与出纳对账"}, {"17", u"余额调节"}});
    addAll({{"19", u"利息计算"}, {"30", u"账簿"}, {"31", u"余额及发生额表"}, {"35", u"往来账余额表"},
            {"44", u"往来账账龄表"}, {"32", u"辅助账明细表"}, {"33", u"辅助账数据管理"}});
    if (IsDoubleEntry()) {
        addAll({{"40", u"现金流量项目查询"}, {"41", u"现金流量项目操作"}, {"42", u"现金流量账"}, {"43", u"现金流量表"},
                {"37", u"标准接口数据和数据转换"}, {"36", u"账务信息"}});
    } else {
        addAll({{"70", u"银行"}, {"71", u"银行操作"}, {"45", u"资金账户查询"}, {"46", u"资金账户操作"}});
        // Each register has a pair of codes, odd for querying and even for operating: type 1 gets
        // 51 and 52, type 6 gets 61 and 62. Codes 49 and 50 do the same for the appropriation
        // slips.
        for (int k = 1; k <= 6; ++k) {
            add(ZeroPadInt(50 + 2 * k - 1, 2), GetSlipTypeName(k) + QStringLiteral("查询"));
            add(ZeroPadInt(50 + 2 * k, 2), GetSlipTypeName(k) + QStringLiteral("操作"));
        }
        addAll({{"49", u"拨款单查询"}, {"50", u"拨款单操作"}, {"36", u"账务信息"}});
    }
}

// These numbers are the log's own and differ from the right codes. Number 5 is the one
// SetLedgerParam writes under, so the two places must agree.
void CCwDataType::GetLogOperations(QList<int>& numbers, QStringList& names)
{
    const auto add = [&](int number, const QString& name) {
        numbers.append(number);
        names.append(name);
    };
    const bool d = IsDoubleEntry();
    add(2, QStringLiteral("会计月"));
    add(5, QStringLiteral("核算参数"));
    add(0, QStringLiteral("科目设置"));
    add(1, QStringLiteral("科目年初余额"));
    // The exchange rates are common to both kinds, so the single-entry ledger lists them only when
    // the lookup for module 1 finds nothing; otherwise they would appear twice.
    if (d || !FindModuleDataType(1, true))
        add(3, QStringLiteral("外币汇率"));
    if (d) {
        add(10, QStringLiteral("凭证操作"));
        add(15, QStringLiteral("凭证结转标志"));
        add(11, QStringLiteral("凭证类别"));
        add(13, QStringLiteral("分录模板"));
        add(17, QStringLiteral("重排凭证号"));
        add(30, QStringLiteral("现金流量表"));
    } else {
        add(10, QStringLiteral("账务操作"));
    }
    add(20, QStringLiteral("外部单位数据管理"));
    add(22, QStringLiteral("账务信息"));
    if (d) {
        add(23, QStringLiteral("标准接口数据和数据转换"));
    } else {
        add(27, QStringLiteral("银行"));
        add(24, QStringLiteral("资金账户"));
        // The log number equals the register's operating right: 52 for type 1 up to 62 for type 6.
        for (int k = 1; k <= 6; ++k)
            add(50 + 2 * k, GetSlipTypeName(k));
        add(25, QStringLiteral("拨款单"));
    }
}

// The caption is optional, so name may be null; the number is returned either way.
int CCwDataType::GetMonthSetting(QString* name)
{
    if (name)
        *name = QStringLiteral("会计月");
    return 204;
}

// ===== Where-used lists ==========================================================================

void CCwDataType::AddCodeReferences(const QString& key, QStringList& tables, QStringList& columns,
                                    QStringList& captions, QStringList& fileConditions, QStringList& serverConditions)
{
    // The key names the table whose codes are being looked for, and each branch lists the places
    // where such codes are stored. Keys are compared in upper case, so the caller's spelling does
    // not matter. An unknown key adds nothing.
    const int n = m_nType;
    const bool d = IsDoubleEntry();
    // Tables of later work (cash flow, links, the cashier's) may not be in the file yet; a
    // place in a missing table holds no code, and the counts and updates over the list must
    // not fail on it.
    CKxDatabase* db = KxContext().GetDatabase();
    // Appends to all five lists at once, because callers match them by index. The server condition
    // is always blank here, but it still needs its entry.
    const auto row = [&](const QString& table, const QString& column, const QString& caption,
                         const QString& condition = QString()) {
        // A place is left out only when the check itself succeeded and found no table. If the
        // check fails the place stays in the list, so a database error cannot make a code look
        // unused.
        bool ok = true;
        if (db && db->IsOpen() && !db->TableExists(table, &ok) && ok)
            return;
        tables.append(table);
        columns.append(column);
        captions.append(caption);
        fileConditions.append(condition);
        serverConditions.append(QString());
    };
    const QString book = QStringLiteral("CwBook%1").arg(n);
    const QString upper = key.toUpper();
    if (upper == CCwPrj::AccountLineKey(n).toUpper()) {
        // The account lines of this ledger's books: table and column prefix.
        row(QStringLiteral("CWBOOK%1").arg(n), QStringLiteral("K"), QString());
    } else if (upper == QStringLiteral("OPR")) {
        row(QStringLiteral("CwDir%1").arg(n), QStringLiteral("opp"), QStringLiteral("凭单制作员"));
        row(QStringLiteral("CwDir%1").arg(n), QStringLiteral("opn"), QStringLiteral("凭单复核员"));
        row(QStringLiteral("CwDir%1").arg(n), QStringLiteral("opc"), QStringLiteral("凭单出纳员"));
        row(book, QStringLiteral("opno"), QStringLiteral("会计账簿"));
        if (d)
            row(QStringLiteral("CwBookc"), QStringLiteral("opno"), QStringLiteral("现金流量账"));
    } else if (upper == (QStringLiteral("CWPRG") + QString::number(n) + u'0')) {
        row(book, QStringLiteral("KNO"), QStringLiteral("会计账簿"));
        row(QStringLiteral("BookCardTop%1").arg(n), QStringLiteral("KNO"), QStringLiteral("科目附加信息主题"));
        row(QStringLiteral("BookCard%1").arg(n), QStringLiteral("KNO"), QStringLiteral("科目附加信息"));
        // SysCsTab holds other settings as well, so the search is limited to the ledger's own
        // group: 4011 for type 1, 4021 for type 2.
        row(QStringLiteral("SysCsTab"), QStringLiteral("CsVal"), QStringLiteral("往来客户明细表"),
            QStringLiteral("Cs=%1").arg(n * 10 + 4001));
        if (d) {
            row(QStringLiteral("WBT"), QStringLiteral("HO"), QStringLiteral("外币科目表的汇兑损益科目"));
            row(QStringLiteral("CashFlowPrg"), QStringLiteral("PNO"), QStringLiteral("现金流量项目科目表"));
            row(QStringLiteral("ToZw"), QStringLiteral("ZNO"), QStringLiteral("会计连接"));
        }
        // A bank account row refers to both ledgers, in different columns: KKO holds the
        // double-entry account and KDO the single-entry one.
        row(QStringLiteral("YsBank"), d ? QStringLiteral("KKO") : QStringLiteral("KDO"), QStringLiteral("资金账户"));
        // Here both ledgers share the one column KNO, and typ tells which of them a row refers to.
        // Without the condition, equal codes of the other ledger would be counted too.
        row(QStringLiteral("YsMoney"), QStringLiteral("KNO"), QStringLiteral("拨款单"), QStringLiteral("typ = %1").arg(n));
    } else if (upper == QStringLiteral("CWPRG11")) {
        // An auxiliary item can stand in any of five positions, K0 to K4, so each column is listed
        // as a place of its own.
        for (int i = 0; i < 5; ++i)
            row(book, QStringLiteral("K%1").arg(i), d ? QStringLiteral("复式账簿") : QStringLiteral("单式账簿"));
        row(QStringLiteral("YsBank"), QStringLiteral("DNO"), QStringLiteral("资金账户"));
        for (int i = 0; i < 5; ++i)
            row(QStringLiteral("YsMoney"), QStringLiteral("K%1").arg(i), QStringLiteral("拨款单"));
        if (d) {
            for (int i = 0; i < 5; ++i) {
                row(QStringLiteral("CashFlowPrg"), QStringLiteral("P%1").arg(i), QStringLiteral("现金流量项目科目表"));
                row(QStringLiteral("ToZw"), QStringLiteral("Z%1").arg(i), QStringLiteral("会计连接"));
            }
        }
        // The names ending in an underscore are the shared cards of the auxiliary items. BookCard1
        // without it is the double-entry ledger's own card table, so the two must not be mixed up.
        if (OwnsSharedTables()) {
            row(QStringLiteral("BookCardTop1_"), QStringLiteral("KNO"), QStringLiteral("辅助科目附加信息主题"));
            row(QStringLiteral("BookCard1_"), QStringLiteral("KNO"), QStringLiteral("辅助科目附加信息"));
        }
    } else if (upper == QStringLiteral("WBT")) {
        // The name is joined by hand because QString::arg would read "%10" as place marker number
        // ten and swallow the zero.
        row((QStringLiteral("CWPRG") + QString::number(n) + u'0'), QStringLiteral("WB"), QStringLiteral("会计科目表中的外币核算科目"));
    } else if (upper == QStringLiteral("YSBANK")) {
        if (!d) {
            row(QStringLiteral("YsMoney"), QStringLiteral("MNO0"), QStringLiteral("拨款账"));
            row(QStringLiteral("YsMoney"), QStringLiteral("MNO1"), QStringLiteral("拨款账"));
        }
    } else if (upper == QStringLiteral("XMBANK")) {
        row(QStringLiteral("YsBank"), QStringLiteral("HB"), QStringLiteral("票据账户表中的行别"));
    } else if (upper == QStringLiteral("CASHFLOW")) {
        if (d) {
            row(QStringLiteral("CashFlowPrg"), QStringLiteral("KNO"), QStringLiteral("现金流量项目科目表"));
            row(QStringLiteral("CWBOOKC"), QStringLiteral("KNO"), QStringLiteral("现金流量账"));
        }
    } else if (upper == QStringLiteral("KXDW")) {
        const QString suffix = d ? QStringLiteral("(复式账)") : QStringLiteral("(单式账)");
        row((QStringLiteral("CWPRG") + QString::number(n) + u'0'), QStringLiteral("HDO"), QStringLiteral("0会计科目表") + suffix);
        row(QStringLiteral("CWPRG11"), QStringLiteral("HDO"), QStringLiteral("0辅助账科目表"));
        if (OwnsSharedTables())
            row(QStringLiteral("BookCard1_"), QStringLiteral("HDO"), QStringLiteral("0辅助科目附加信息表") + suffix);
        row(QStringLiteral("BookCard%1").arg(n), QStringLiteral("HDO"), QStringLiteral("0科目附加信息表") + suffix);
        row(QStringLiteral("CWDIR%1").arg(n), QStringLiteral("HDO"), QStringLiteral("1记账凭证表") + suffix);
        row(QStringLiteral("CWBOOK%1").arg(n), QStringLiteral("HDO"), QStringLiteral("1年初余额") + suffix);
        if (d) {
            row(QStringLiteral("CWBOOKC"), QStringLiteral("HDO"), QStringLiteral("1现金流量账") + suffix);
        } else {
            row(QStringLiteral("YsBank"), QStringLiteral("HDO"), QStringLiteral("1资金账户表") + suffix);
            row(QStringLiteral("YsMoney"), QStringLiteral("HDO"), QStringLiteral("1拨款单") + suffix);
        }
    } else if (upper == QStringLiteral("CERDIR_UPDATE_CER_1") && !d) {
        // Unlike the places above, each of these names two columns in one entry, separated by a
        // comma, and has no caption.
        row(QStringLiteral("YsMoney"), QStringLiteral("KTT,Cer"), QString());
        row(QStringLiteral("CWBOOK2"), QStringLiteral("TT,Cer"), QString(), QStringLiteral("bz<>'2'"));
    }
}

// ===== Periods and print defaults =================================================================

bool CCwDataType::CanChangePeriod(int, const QString& newFirstDay, const QString& oldFirstDay)
{
    // The text is kept in the member as well as shown, and is cleared first so that a success
    // leaves no old message behind.
    m_periodMessage.clear();
    CKxDatabase* db = KxContext().GetDatabase();
    const QString table = QStringLiteral("CwDir%1").arg(m_nType);
    bool ok = true;
    if (!db || !db->TableExists(table, &ok)) {
        // With no database ok is still true, so the call returns here and LastError below is
        // reached only with a valid pointer. A file without a voucher table has nothing that could
        // stand in the way.
        if (ok)
            return true;
        m_periodMessage = db->LastError();
        KxMessageBox(m_periodMessage, MB_OK | MB_ICONHAND);
        return false;
    }
    // The two brackets cover a move in either direction. Moving the first day from 26 January to 1
    // February matches through the first bracket, moving it back through the second. Both end days
    // are included, so a voucher dated on either of them blocks the change.
    const int n = db->QueryInt(QStringLiteral("Select Count(*) From ") + table
                                   + QStringLiteral(" Where (T>=? And T<=?) Or (T>=? And T<=?)"),
                               QString(), {oldFirstDay, newFirstDay, newFirstDay, oldFirstDay}, &ok);
    if (!ok) {
        // What could not be counted is not taken for free of vouchers.
        m_periodMessage = db->LastError();
    } else if (n > 0) {
        m_periodMessage = FormatString("修改前后时间内已有%s，修改失败!", VoucherWord());
    } else {
        return true;
    }
    KxMessageBox(m_periodMessage, MB_OK | MB_ICONHAND);
    return false;
}

// Opening rows, marked YE='0', carry the first day of the year as their date. Only a change to
// month 1 therefore has to move them; the other months return at once.
bool CCwDataType::OnPeriodChanged(int month, const QString& newFirstDay, const QString&)
{
    if (month != 1)
        return true;
    CKxDatabase* db = KxContext().GetDatabase();
    const QString table = QStringLiteral("CwBook%1").arg(m_nType);
    bool ok = true;
    // A missing database or table is a success with nothing to update, while a failed table check
    // returns false through ok.
    if (!db || !db->TableExists(table, &ok))
        return ok;
    return db->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set T=? Where YE='0'"), QString(),
                       {newFirstDay}, 128, true);
}

// The cases are form numbers as given in AddEntries, not template numbers, so 119 and 139 are the
// ageing table of the two kinds. Only the fields assigned here change; other forms keep what the
// caller passed in.
void CCwDataType::SetDefaultPrintSettings(int form, const QString&, CPrintSettings* settings)
{
    if (!settings)
        return;
    switch (form) {
    case 101:
        settings->PageRow = 30;
        settings->PageWidth = 2100;
        settings->PageLength = 2970;
        settings->Portrait = 0;
        settings->PageLeft = 650;
        settings->PageTop = 550;
        settings->PageRight = 150;
        settings->PageBottom = 500;
        settings->Fonts[2].lfHeight = -14;
        settings->ColumnWidths = {30, 40, 12, 12};
        break;
    case 102: case 104: case 105: case 107: case 110: case 112: case 113:
    case 118: case 124: case 125: case 127: case 130: case 132: case 133:
        settings->Portrait = 0;
        break;
    case 119:
    case 139:
        settings->Fonts[2].lfHeight = -12;
        settings->Portrait = 0;
        break;
    default:
        break;
    }
}

// ===== New year ===================================================================================

QString CCwDataType::GetDataTables()
{
    // The list is separated by blanks, and arg replaces both markers, giving "CwBook1 CwDir1" for
    // the double-entry ledger.
    QString tables = QStringLiteral("CwBook%1 CwDir%1").arg(m_nType);
    if (!IsDoubleEntry())
        tables += QStringLiteral(" WBR CwBookc YsBank YsMoney");
    return tables;
}

// The group numbers are a contract with CarryToNewYear, which switches on them, and with
// CheckCarryForward, which does its extra checks for group 5 only. Groups 3 and 4 exist only in
// double entry.
void CCwDataType::GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables)
{
    const auto add = [&](int n, const QString& caption, const QString& list) {
        numbers.append(n);
        captions.append(caption);
        tables.append(list);
    };
    const bool d = IsDoubleEntry();
    if (OwnsSharedTables())
        add(1, QStringLiteral("外币及汇率"), QStringLiteral("Wbt Wbr"));
    if (d)
        add(2, QStringLiteral("复式账科目"), QStringLiteral("CWPRG10 CWPRG11 BookCardTop1 BookCard1 CashFlow"));
    else
        add(2, QStringLiteral("单式账科目"), QStringLiteral("CWPRG20 CWPRG11 BookCardTop2 BookCard2"));
    if (d) {
        add(3, QStringLiteral("凭证类别"), QStringLiteral("CerCls CWBZ"));
        add(4, QStringLiteral("分录模板"), QStringLiteral("AutDir AutCer"));
    }
    add(5, d ? QStringLiteral("复式账") : QStringLiteral("单式账"), QStringLiteral("CwBook%1").arg(m_nType));
}

// Adds the checks of the old year's books to those of the base class, for group 5 only. A finding
// of -1 is the serious one and 1 a milder one; all findings are gathered in one text, one to a
// line, so the user sees them together.
int CCwDataType::CheckCarryForward(int group, const QString& caption, const QString& tables, int value2,
                                   CKxDatabase* target, QString* message)
{
    int result = CFormDataType::CheckCarryForward(group, caption, tables, value2, target, message);
    if (group != 5)
        return result;
    QString text = message ? *message : QString();
    const auto note = [&](const QString& finding) {
        if (!text.isEmpty())
            text += u'\n';
        text += finding;
    };
    // The old year is the open data file while the new-year function runs.
    CKxDatabase* old = KxContext().GetDatabase();
    if (!old || !old->IsOpen()) {
        if (message)
            *message = QStringLiteral("上年度数据文件没有打开！");
        return -1;
    }
    bool ok = true;
    if (IsDoubleEntry()) {
        const int closed = old->QueryInt(QStringLiteral("Select Max(MM) From SysTab"), QString(), QVariantList(), &ok);
        if (!ok) {
            note(old->LastError());
            result = -1;
        } else if (closed != 12) {
            // An unfinished month closing raises the result to 1 only when it is still 0, so it
            // never softens a -1 from the base class.
            note(closed > 0 ? FormatString("上年度月结才做到%d月份！", closed) : QStringLiteral("上年度未做月结！"));
            if (result == 0)
                result = 1;
        }
    }
    const int year = old->QueryInt(QStringLiteral("Select Max(PY) From SysTab"), QString(), QVariantList(), &ok);
    // The closing month is the year followed by 12, for example 202312 for 2023.
    const QString closing = FormatString("%d12", year);
    // The numbering of the old year; the cache and unit list the checks change are put back.
    const QStringList savedParams = m_params;
    const int savedFlags = m_nParamFlags;
    const int yearly = GetLedgerParam(m_nType, 0, old);
    const QString savedUnit = KxContext().GetUnitCode();
    // The checks run with a blank unit code. No path may return between here and the restoring
    // lines below, which is why a missing engine only sets the result.
    KxContext().SetUnitCode(QString());
    std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(old, m_nType);
    if (!context) {
        note(QStringLiteral("凭证引擎不可用，不能检查上年度账簿！"));
        result = -1;
    } else {
        context->FixAccountingModes();
        QString finding;
        // The check passed as the argument has already filled finding by the time this body runs.
        // Clearing it afterwards keeps one check's text from showing up under the next.
        const auto check = [&](bool passed) {
            if (!passed) {
                note(finding);
                result = -1;
            }
            finding.clear();
        };
        check(context->ReportUnreviewed(closing, &finding));
        // Parameter 0 is the numbering mode. With 0, numbers restart each month and all twelve
        // months are checked, 202301 to 202312; otherwise they run through the year and one check
        // starting from 202301 is enough.
        if (yearly == 0) {
            for (int m = 1; m <= 12; ++m)
                check(context->CheckNumberContinuity(FormatString("%d%02d", year, m), &finding));
        } else {
            check(context->CheckNumberContinuity(FormatString("%d01", year), &finding));
        }
        if (IsDoubleEntry()) {
            check(context->FindUnbalancedUnits(closing, false, &finding));
            check(context->CheckCarryOverTemplates(&finding));
        }
    }
    KxContext().SetUnitCode(savedUnit);
    m_params = savedParams;
    m_nParamFlags = savedFlags;
    if (message)
        *message = text;
    return result;
}

// Groups 1 to 4 are plain table copies, while group 5 is left to the voucher engine, because the
// books are carried forward and not just copied. An unknown group succeeds without doing anything.
bool CCwDataType::CarryToNewYear(int group, CKxDatabase* source, CKxDatabase* target, QString* message)
{
    QStringList tables;
    const bool d = IsDoubleEntry();
    switch (group) {
    case 1:
        tables = {QStringLiteral("Wbt"), QStringLiteral("Wbr")};
        break;
    case 2:
        tables.append((QStringLiteral("CWPRG") + QString::number(m_nType) + u'0'));
        if (OwnsSharedTables())
            tables.append(QStringLiteral("CWPRG11"));
        tables.append(QStringLiteral("BookCardTop%1").arg(m_nType));
        tables.append(QStringLiteral("BookCard%1").arg(m_nType));
        if (OwnsSharedTables())
            tables << QStringLiteral("BookCardTop1_") << QStringLiteral("BookCard1_");
        if (d)
            tables << QStringLiteral("CashFlow") << QStringLiteral("CashFlowPrg") << QStringLiteral("ToZw");
        else
            tables << QStringLiteral("YsBank") << QStringLiteral("XmBank");
        break;
    case 3:
        // In single entry the table list stays empty for this group and the next, so the copy loop
        // does nothing and the call succeeds.
        if (d)
            tables = {QStringLiteral("CerCls"), QStringLiteral("CwBz")};
        break;
    case 4:
        if (d)
            tables = {QStringLiteral("AUTDIR"), QStringLiteral("AUTCER")};
        break;
    case 5: {
        std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(target, m_nType);
        if (!context) {
            if (message)
                *message = QStringLiteral("凭证引擎不可用，不能结转账簿！");
            return false;
        }
        return context->CarryForwardToNewYear(source, message);
    }
    default:
        return true;
    }
    // A table missing on either side has nothing to carry.
    for (const QString& table : tables) {
        // A failed check has to be told apart from a missing table: the first stops the
        // carry-over, the second only skips the table.
        bool ok = true;
        const bool inSource = source->TableExists(table, &ok);
        if (!ok)
            return false;
        const bool inTarget = target->TableExists(table, &ok);
        if (!ok)
            return false;
        if (inSource && inTarget && !CopyDatabaseTable(source, target, table, QString(), QString(), message))
            return false;
    }
    return true;
}

// ===== Accounting parameters ======================================================================

void CCwDataType::LedgerParamDefinitions(int module, QStringList* definitions, QStringList* values)
{
    // For parameter i the name is at 2i and the choices at 2i + 1, separated by semicolons; the
    // stored value is the position of the choice. Either output pointer may be null. Module 1
    // defines only parameters 0 and 1, and the blank names of the rest make SetLedgerParam refuse
    // them.
    const QString word = module == 1 ? QStringLiteral("凭证") : QStringLiteral("单据");
    QStringList d(24, QString());
    QStringList v(12, QStringLiteral("0"));
    d[0] = FormatString("%s号编排模式", word);
    d[1] = QStringLiteral("按月连续编排;按年连续编排");
    d[2] = FormatString("%s的制作员和复核员", word);
    d[3] = QStringLiteral("不能是同一人;可以是同一人");
    if (module != 1) {
        d[4] = QStringLiteral("拨款时是否指定受款科目");
        d[5] = QStringLiteral("不指定;复式账科目;单式账科目");
        d[6] = QStringLiteral("拨款时需要指定的受款辅助科目的位置");
        QString options = QStringLiteral("不指定");
        // The position of each choice doubles as a bit mask over the five auxiliary groups. Choice
        // 5 is binary 101 and so reads as groups 1 and 3; the order of this loop must therefore
        // stay as it is.
        for (int i = 1; i <= 31; ++i) {
            QStringList groups;
            for (int j = 0; j < 5; ++j) {
                if (i & (1 << j))
                    groups.append(QString::number(j + 1));
            }
            options += QStringLiteral(";指定第") + groups.join(QStringLiteral("、")) + QStringLiteral("组");
        }
        d[7] = options;
        // These are positions in the list of lengths, not lengths. The list starts at 3 digits, so
        // 2 means 5 digits, 5 means 8 and 7 means 10. Slip type k is parameter k + 4, which fills
        // parameters 4 to 10.
        static const int defaults[] = {2, 5, 2, 2, 2, 2, 7};
        for (int k = 0; k < 7; ++k) {
            d[2 * (k + 4)] = GetSlipTypeName(k) + QStringLiteral("票据号长度");
            QString lengths = QStringLiteral("3位");
            for (int c = 4; c <= 20; ++c)
                lengths += QStringLiteral(";%1位").arg(c);
            d[2 * (k + 4) + 1] = lengths;
            v[k + 4] = QString::number(defaults[k]);
        }
        d[22] = QStringLiteral("票据大写月份");
        d[23] = QStringLiteral("3～9月前不加零;3～9月前加零");
    }
    if (definitions)
        *definitions = d;
    if (values)
        *values = v;
}

// Answers from the cache only when no database is passed. An explicit database is read each time
// and its values replace the cache, so later calls without one get those values. An unknown module
// or an index outside 0 to 11 gives an empty string.
QString GetLedgerParamText(int module, int index, CKxDatabase* db)
{
    CCwDataType* m = LedgerModule(module);
    if (!m || index < 0 || index > 11)
        return QString();
    if ((m->m_nParamFlags & 1) && !db)
        return m->m_params.value(index);
    m->m_params = QStringList(12, QString());
    CKxDatabase* source = db ? db : KxContext().GetDatabase();
    if (source && source->IsOpen()) {
        // The defaults go in first and the stored rows overwrite them, so a parameter that was
        // never saved still has its default.
        CCwDataType::LedgerParamDefinitions(module, nullptr, &m->m_params);
        QList<CSysCsParam> rows;
        CSysCsParam reader(source);
        reader.LoadSorted(ParamGroup(module), 1, &rows);
        for (const CSysCsParam& row : rows) {
            bool ok = false;
            // CsNa holds the parameter index as text. Rows whose name is not a number from 0 to 11
            // are ignored.
            const int i = row.CsNa.trimmed().toInt(&ok);
            if (ok && i >= 0 && i <= 11)
                m->m_params[i] = row.CsVal.trimmed();
        }
        m->m_nParamFlags |= 1;
    }
    return m->m_params.value(index);
}

int GetLedgerParam(int module, int index, CKxDatabase* db)
{
    return TextToInt(GetLedgerParamText(module, index, db));
}

// Works like GetLedgerParam but leaves the cache alone and needs no registered module, and it
// reports through ok whether the rows could be read. With no open database the default is returned
// and ok is true.
int ReadLedgerParam(int module, int index, CKxDatabase* db, bool* ok)
{
    QStringList values(12, QString());
    CCwDataType::LedgerParamDefinitions(module, nullptr, &values);
    if (ok)
        *ok = true;
    if (db && db->IsOpen()) {
        QList<CSysCsParam> rows;
        CSysCsParam reader(db);
        reader.LoadSorted(ParamGroup(module), 1, &rows, std::nullopt, ok);
        for (const CSysCsParam& row : rows) {
            // This ok belongs to the number conversion and hides the output parameter on purpose
            // of scope: a row with a non-numeric name is skipped without being reported as a
            // failed read.
            bool ok = false;
            const int i = row.CsNa.trimmed().toInt(&ok);
            if (ok && i >= 0 && i <= 11)
                values[i] = row.CsVal.trimmed();
        }
    }
    return TextToInt(values.value(index));
}

// Turns a stored value into its visible text. An index or value out of range gives an empty
// string, since value() on a list falls back to a default.
QString GetLedgerParamOption(int module, int index, int value)
{
    QStringList definitions;
    CCwDataType::LedgerParamDefinitions(module, &definitions, nullptr);
    const QStringList options = definitions.value(2 * index + 1).split(u';');
    return options.value(value);
}

// Checks the right and the value, then changes the setting inside one transaction and writes a log
// entry with the old and new text. Every failure returns before Commit, and the message is filled
// only by some of them, so callers must rely on the return value.
bool SetLedgerParam(CKxDatabase* db, int module, int index, int value, QString* message)
{
    if (!RequireRight(module, QStringLiteral("05"), message))
        return false;
    QStringList definitions;
    CCwDataType::LedgerParamDefinitions(module, &definitions, nullptr);
    // These look-ups run before the range test below, which is fine because value() accepts any
    // index and returns an empty string for a bad one.
    const QString name = definitions.value(2 * index);
    const int count = int(definitions.value(2 * index + 1).split(u';').size());
    if (index < 0 || index > 11 || name.isEmpty() || value < 0 || value >= count) {
        if (message)
            *message = QStringLiteral("核算参数无效！");
        return false;
    }
    // Has to be read before the row is deleted, as the log entry needs the old value.
    const int before = GetLedgerParam(module, index, db);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // Parameters 4 to 10 are slip number lengths, which the cashier must apply as well. Parameter
    // 5 with value 5, for example, becomes slip type 1 with 8 digits. If the cashier refuses, the
    // setting is not stored.
    if (index >= 4 && index <= 10) {
        ILedgerCashier* cashier = LedgerCashier();
        if (cashier && !cashier->SetYsMoneyNumberLength(db, index - 4, value + 3, message))
            return false;
    }
    // Deleting before inserting works both for a first setting and for a change, and leaves a
    // single row for the parameter.
    CSysCsParam row(db);
    if (!row.DeleteWhere(QStringLiteral("Where Cs=? And CsN=? And CsNa=?"), QString(),
                         {ParamGroup(module), 1, QString::number(index)}))
        return false;
    row.Set(ParamGroup(module), 1, QString::number(index), QString::number(value));
    if (!row.Insert())
        return false;
    CKxLogTask(module, 5, FormatString("设置核算参数(%s)：%s->%s", name, GetLedgerParamOption(module, index, before),
                                       GetLedgerParamOption(module, index, value)));
    if (!tx.Commit())
        return false;
    // Called only for its side effect: passing the database reloads the cache. It comes after the
    // commit, so a change that failed never reaches the cache.
    GetLedgerParam(module, index, db);
    return true;
}

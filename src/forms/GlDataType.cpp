/*
 * Describes the system-management module to the rest of the program. Table creation, defaults and
 * year carry-over are passed on to CSystemTables, while the lists of rights, log operations, code
 * references and function entries are filled from tables in the code. AddEntries offers the
 * entries, IsEntryAvailable decides whether two of them are shown, and RunEntry acts on the picked
 * key, so the keys in these three must agree. The unit word of the shell shapes several lists:
 * without it the unit-related rows are left out or hidden.
 */
#include "GlDataType.h"

#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxLogDoc.h"
#include "KxOperaters.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "SystemModule.h"
#include "SystemTables.h"

#include <iterator>

namespace {

// Shared by the constructor and RegisterTemplates, so that the resource number is set before the
// log template is built from it.
void SetDescriptor(CKxDataType& module)
{
    module.m_nType = 0;
    module.m_nResourceId = 308;
    module.m_strName = QString::fromUtf8("管理");
}

QString GlU(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

CGlDataType::CGlDataType()
{
    SetDescriptor(*this);
}

void CGlDataType::RegisterMaker()
{
    // What is registered is a function that makes a new descriptor at each call, not one shared
    // object.
    AddKxDataTypeMaker(QStringLiteral("GL"), [] { return std::make_unique<CGlDataType>(); });
}

void CGlDataType::RegisterTemplates()
{
    SetDescriptor(*this);
    // The operation-log window: the sessions above, the operations of the chosen one below.
    // Its frame comes with the window layer, which may install it after the module registered.
    auto docTemplate = std::make_unique<CKxDocTemplate>(
        m_nResourceId, [] { return static_cast<CVrkDoc*>(new CKxLogDoc); },
        [](CVrkDoc* doc, CKxDocTemplate* docTemplate) {
            // The factory is looked up when a frame is wanted, not when the template is
            // registered; until one is installed the result is a null frame.
            const KxFrameFactory frames = KxLogFrameFactory();
            return frames ? frames(doc, docTemplate) : static_cast<IKxDocFrame*>(nullptr);
        },
        990, false);
    // The 990 passed above is also the number of the log entry in AddEntries; the two must stay
    // equal.
    docTemplate->m_nFlag = 1;
    AddDocTemplate(std::move(docTemplate));
}

bool CGlDataType::CreateTables(CKxDatabase* db)
{
    return CSystemTables::CreateTables(db);
}

bool CGlDataType::AddFormulaVariables(CKxDatabase* db, int year)
{
    // The defaults are added only after the base has succeeded, because && stops at the first
    // failure.
    return CKxDataType::AddFormulaVariables(db, year) && CSystemTables::AddDefaults(db, year);
}

void CGlDataType::GetFunctionRights(QStringList& codes, QStringList& names)
{
    // Codes and names are parallel lists, so each code appended needs its name. Right "09" has no
    // fixed name and takes the unit word; with an empty unit word both "09" and "10" are left out.
    const QString unit = KxSystemShell().UnitCaption();
    const struct
    {
        const char* code;
        const char* name;
    } rights[] = {{"01", "数据文件信息"}, {"14", "月结"},   {"06", "数据备份"},     {"04", "数据恢复"},
                  {"07", "SQL语言数据维护"}, {"09", nullptr}, {"10", "子单位数据操作"}, {"11", "打印机管理"},
                  {"12", "导出文档"},     {"15", "薪酬所得税税率"}, {"13", "操作日志"}};
    for (const auto& r : rights) {
        const QString code = QString::fromLatin1(r.code);
        if ((code == QLatin1String("09") || code == QLatin1String("10")) && unit.isEmpty())
            continue;
        codes.append(code);
        names.append(r.name ? GlU(r.name) : unit);
    }
}

void CGlDataType::GetLogOperations(QList<int>& numbers, QStringList& names)
{
    // The numbers are keys and not positions: 30 stands between 5 and 6. A name has to be found by
    // searching the number list and taking the same index in the names.
    const struct
    {
        int number;
        const char* name;
    } operations[] = {{0, "操作员注册"},  {1, "结束工作"},     {2, "年度文件信息"}, {3, "密码更改"},
                      {5, "建新年度数据文件"}, {30, "月结"},      {6, "年末转账"},     {7, "设置业务月"},
                      {10, "操作员管理"}, {11, "操作日志清理"}, {12, "新建文档"},     {13, "打开文档"},
                      {14, "文档模板"},   {15, "文档属性"},     {16, "文档页面设置"}, {17, "打印文档"},
                      {27, "保存成文本文档"}, {22, "数据备份"},   {23, "数据恢复"},     {26, "SQL语言数据维护"}};
    for (const auto& o : operations) {
        numbers.append(o.number);
        names.append(GlU(o.name));
    }
    const QString unit = KxSystemShell().UnitCaption();
    if (!unit.isEmpty()) {
        // A lookup by number finds the first 27 ("保存成文本文档").
        numbers.append(27);
        names.append(unit);
    }
    numbers.append(28);
    names.append(GlU("打印机管理"));
    numbers.append(31);
    names.append(GlU("薪酬所得税税率"));
}

void CGlDataType::GetTableGroups(QList<int>& numbers, QStringList& captions, QStringList& tables)
{
    CSystemTables::GetCarryItems(numbers, captions, tables);
}

bool CGlDataType::CarryToNewYear(int item, CKxDatabase* source, CKxDatabase* target, QString* message)
{
    if (CSystemTables::CarryItem(item, source, target))
        return true;
    // The database's own words, when it has any, say why.
    if (message) {
        // The reason is read from the target database only, which may be null. With a reason the
        // message has two lines, without one just the first.
        const QString reason = target ? target->LastError().trimmed() : QString();
        *message = QString::fromUtf8("结转失败！") + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason);
    }
    return false;
}

QString CGlDataType::GetDataTables()
{
    return CSystemTables::GetClearedTables();
}

void CGlDataType::AddCodeReferences(const QString& table, QStringList& tables, QStringList& columns,
                                    QStringList& captions, QStringList& fileConditions, QStringList& serverConditions)
{
    struct Row
    {
        const char* table;
        const char* column;
        const char* caption;
        const char* condition;
    };
    // An operator deleted takes his rights with him, so that a new operator given the old
    // code starts with none.
    static const Row operatorRows[] = {
        {"SysCsTab", "CsVal", "核算单位表", "Cs=4000 And CsN=1"},
        {"PWR", "OPNO", "操作员功能权限表", ""},
        {"NOMENU", "OPNO", "操作员菜单权限表", ""},
        {"TABOPR", "OPR", "操作员附加权限表", ""},
    };
    // Operator and unit codes meet in the same SysCsTab rows: CsVal holds the operator and CsNa
    // the unit. The condition limits the reference to those rows, as the table holds other
    // settings too.
    static const Row unitRows[] = {
        {"SysCsTab", "CsNa", "1操作员权限表", "Cs=4000 And CsN=1"},
        {"TABOPR", "HDO", "1操作员附加权限表", ""},
    };
    // Each row adds one element to all five lists, which must stay equally long; the empty server
    // condition is appended for that reason.
    auto add = [&](const Row* rows, int n) {
        for (int i = 0; i < n; ++i) {
            tables.append(QString::fromUtf8(rows[i].table));
            columns.append(QString::fromUtf8(rows[i].column));
            captions.append(QString::fromUtf8(rows[i].caption));
            fileConditions.append(QString::fromUtf8(rows[i].condition));
            serverConditions.append(QString());
        }
    };
    // Table names are compared without regard to case. A table other than these two adds nothing.
    if (table.compare(QLatin1String("OPR"), Qt::CaseInsensitive) == 0)
        add(operatorRows, int(std::size(operatorRows)));
    else if (table.compare(QLatin1String("KXDW"), Qt::CaseInsensitive) == 0)
        add(unitRows, int(std::size(unitRows)));
}

// ===== Function entries =======================================================================

bool CGlDataType::IsEntryAvailable(int templateNumber)
{
    // The numbers are entry keys from AddEntries. 10004 is named by the unit word and would have
    // an empty caption without one, so it is hidden then.
    switch (templateNumber) {
    case 10004:
        return !KxSystemShell().UnitCaption().isEmpty();
    case 10003:
        // Without the right the entry is not offered at all; the rights editor still lists it.
        return KxMenuRightsEditState().active || HasModuleRight(0, QStringLiteral("01"));
    default:
        return true;
    }
}

void CGlDataType::AddEntries()
{
    // A new row also needs a case in RunEntry, whose default does nothing. The right given here
    // belongs to the entry in the tree; for 10008, 10009 and 10010 RunEntry repeats the same code,
    // so a change must be made in both places.
    const struct
    {
        int key;
        const char* name; // null: the unit word
        const char* right;
        int icon;
    } entries[] = {
        {10001, "操作环境注册", "", 598},    {10002, "建立新数据文件", "", 129},  {10003, "数据文件信息", "01", 314},
        {10004, nullptr, "", 506},          {10005, "操作员及操作权限", "", 514}, {10006, "设置或更改密码", "", 510},
        {10014, "月结", "", 538},           {10008, "数据备份", "06", 595},      {10009, "数据恢复", "04", 596},
        {10010, "SQL语言数据维护", "07", 584}, {10012, "打印机管理", "", 575},    {10013, "计算器", "", 546},
        {10015, "计息器", "", 546},          {10016, "薪酬所得税计税器", "", 566},
    };
    for (const auto& e : entries) {
        const QString name = e.name ? GlU(e.name) : KxSystemShell().UnitCaption();
        AddFormEntry(e.key, -1, 0, false, 0, name, QString(), false, QString::fromLatin1(e.right), e.icon, false);
    }
    // A document entry: its template opens the log window, RunEntry never sees it.
    AddFormEntry(990, 990, 0, true, 0, GlU("操作日志"), GlU("操作日志"), false, QStringLiteral("13"), 583, false);
}

void CGlDataType::RunEntry(int key, int)
{
    IKxSystemShell& shell = KxSystemShell();
    // Simple entries forward a command number to the shell. 10014 opens its window at once,
    // without the open-document check that the group below it makes.
    switch (key) {
    case 10001: shell.SendCommand(43100); return;
    case 10003: shell.SendCommand(43108); return;
    case 10005: shell.SendCommand(43104); return;
    case 10006: shell.SendCommand(43105); return;
    case 10012: shell.SendCommand(43168); return;
    case 10013: shell.SendCommand(43002); return;
    case 10015: shell.SendCommand(43001); return;
    case 10016: shell.SendCommand(43039); return;
    case 10014: shell.RunEntryWindow(key); return;
    case 10002:
    case 10004:
    case 10008:
    case 10009:
    case 10010: {
        // The open document is checked before the right, so that message comes first when both
        // would refuse.
        if (shell.HasOpenDocument()) {
            KxError(GlU("请关闭当前打开的文档，再执行此功能！"));
            return;
        }
        // 10002 and 10004 get a null right and skip the check; key 10009, for example, requires
        // "04".
        const char* right = key == 10008 ? "06" : key == 10009 ? "04" : key == 10010 ? "07" : nullptr;
        QString reason;
        if (right && !RequireRight(0, QString::fromLatin1(right), &reason)) {
            KxError(reason);
            return;
        }
        shell.RunEntryWindow(key);
        return;
    }
    default:
        return;
    }
}

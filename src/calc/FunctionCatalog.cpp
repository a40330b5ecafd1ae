/*
 * Holds the fixed tables behind the function wizard and answers lookups in them. Both tables are
 * built on first use and then kept for the life of the program, so the pointers handed out stay
 * valid and belong to the catalogue. A function carries only the numbers of its argument kinds;
 * FindArgKind turns each number into its caption, help and picker. Branches filters the table by
 * context, FindFunction applies the same filter to a single name, and BuildCall turns the chosen
 * name and argument texts into formula text. Nothing here evaluates a formula: an entry makes a
 * function known to the wizard, not callable.
 */
#include "FunctionCatalog.h"

#include <QStringList>

namespace {

// These three captions also serve as keys: MakeBranches stores them and Branches compares against
// them. Both must use the same constant, or the branch would slip through the column filter.
const char* const kDoubleEntryBranch = "会计复式账簿取数函数";
const char* const kSingleEntryBranch = "会计单式账簿取数函数";
const char* const kCashFlowBranch = "现金流量账取数函数";

// Each row gives the number, caption, help, picker module and picker flag. FindArgKind searches by
// number, so gaps such as 18 to 51 and the order of rows do not matter, but each number may occur
// once only.
QList<KxFormulaArgKind> MakeArgKinds()
{
    // Shared by kinds 66 and 67, which take the same letters and differ in the flag for the
    // picker: 0 for one object, 1 for several.
    const QString objectLetters = QStringLiteral(
        "不加字母为存货代码；字母表示对象类别：L存货分类 K存货会计分类 C仓库 X存货销售部门 G产品成本项目 "
        "S存货零售部门 Y存货领用部门 A应付客户 B应收客户 Z存货购销资金账户 U其它入库来由 V其它入库用途 "
        "E调往库 P批号 Q效期 M身份号 T数据类别 W业务类型 R流向。同类多个代码用“;”分隔，各类之间用“\\”连接。");
    const QString assetLetters = QStringLiteral(
        "不加字母为资产编号；字母表示分类：L内部分类 G国标分类 Q取得方式 B部门 Y用途 Z使用状态 T减少原因。"
        "各部分用“\\”连接。");
    return {
        {1, QStringLiteral("数值"), QStringLiteral("数值或数值表达式"), 0, 0},
        {2, QStringLiteral("字符串"), QStringLiteral("用双引号括起的字符串或字符表达式"), 0, 0},
        {3, QStringLiteral("条件"), QStringLiteral("逻辑表达式，非零为真"), 0, 0},
        {4, QStringLiteral("日期"), QStringLiteral("八位日期，如20040131"), 0, 0},
        {5, QStringLiteral("小数位数"), QStringLiteral("保留的小数位数"), 0, 0},
        {6, QStringLiteral("长度"), QStringLiteral("字节数，一个汉字为两个字节"), 0, 0},
        {7, QStringLiteral("期间"),
         QStringLiteral("月份(1-12，101-112为下年)、年月(YYYYMM)或日期(YYYYMMDD)，起止用“:”连接；缺省为#y"), 1, 2},
        {8, QStringLiteral("数据文件"), QStringLiteral("本系统的数据文件；缺省为当前数据文件#z"), 0, 0},
        {9, QStringLiteral("分段点及各段值"),
         QStringLiteral("依次为各段起点，再依次为各段的值，如-10000000,5000,0,0.03"), 0, 0},
        {10, QStringLiteral("科目及辅助代码"),
         QStringLiteral("科目代码，其后可用“\\”连接各辅助项代码；多个用“;”分隔"), 1, 0},
        {11, QStringLiteral("现金流量项目"), QStringLiteral("现金流量项目代码；多个用“;”分隔"), 1, 1},
        {12, QStringLiteral("报表区域"), QStringLiteral("单元格如A1，或区域如A1:C5；多个用“;”分隔"), 0, 0},
        {13, QStringLiteral("报表路径"), QStringLiteral("数据文件\\表号\\子表号；缺省为当前报表"), 0, 0},
        {14, QStringLiteral("级数"), QStringLiteral("去掉的路径级数，缺省为0"), 0, 0},
        {15, QStringLiteral("栏号"), QStringLiteral("从1开始的栏号"), 0, 0},
        {16, QStringLiteral("条件"), QStringLiteral("对每个单元格计算的条件，可用horz()、vert()；缺省为1"), 0, 0},
        {17, QStringLiteral("参数"), QStringLiteral("0为凭证年，缺省为凭证年月"), 0, 0},
        {52, QStringLiteral("核算单位"), QStringLiteral("核算单位代码，多个用“;”分隔；缺省为当前核算单位#q"), 1, 3},
        {66, QStringLiteral("对象(单)"), objectLetters, 7, 0},
        {67, QStringLiteral("对象(多)"), objectLetters, 7, 1},
        {68, QStringLiteral("工资对象"),
         QStringLiteral("不加字母为职工代码；B工资部门 D代发单位 Y工资表样式 X工资项目；各部分用“\\”连接"), 6, 0},
        {69, QStringLiteral("工资项目"), QStringLiteral("工资项目代码，多个用“;”分隔，范围写作起:止"), 6, 1},
        {70, QStringLiteral("资产分类(单)"), assetLetters, 21, 0},
        {71, QStringLiteral("资产分类(多)"), assetLetters, 21, 1},
    };
}

const QList<KxFormulaArgKind>& ArgKinds()
{
    // Built at the first call and never changed afterwards, which lets FindArgKind return a
    // pointer into the list.
    static const QList<KxFormulaArgKind> kinds = MakeArgKinds();
    return kinds;
}

// The texts are decoded as UTF-8, so the literals must be UTF-8 too. `args` lists the wizard's
// fields in call order, optional ones included; it is not a minimum count.
KxFormulaFunction Fn(const char* name, const char* caption, const char* help, QList<int> args)
{
    return {QString::fromUtf8(name), QString::fromUtf8(caption), QString::fromUtf8(help), std::move(args)};
}

// The figure functions of a ledger kind: balance (closing and opening, debit and credit),
// turnover and net turnover, each for amounts, quantities and foreign currency.
QList<KxFormulaFunction> LedgerFigures(const QString& prefix, int codeKind)
{
    struct Measure
    {
        const char* code;
        const char* caption;
    };
    // Amounts have an empty code, so the name without a measure is the amount: prefix "xm" gives
    // "xmf" for amounts and "xmslf" for quantities.
    const Measure measures[] = {{"", "金额"}, {"sl", "数量"}, {"wb", "外币"}};
    struct Figure
    {
        const char* code;
        const char* caption;
    };
    // In these codes "d" marks the credit side and "c" the opening balance; debit and closing have
    // no letter. "ydc" is therefore the opening credit balance.
    const Figure figures[] = {
        {"y", "期末借方余额"}, {"yd", "期末贷方余额"}, {"yc", "期初借方余额"}, {"ydc", "期初贷方余额"},
        {"f", "借方发生额"},   {"fd", "贷方发生额"},   {"n", "净发生额"},
    };
    QList<KxFormulaFunction> list;
    // Three measures by seven figures give 21 functions per prefix. "xj" with "wb" and "yd"
    // becomes "xjwbyd", the closing credit balance in foreign currency.
    for (const Measure& m : measures) {
        for (const Figure& f : figures) {
            // Only the first argument differs between ledgers; period, data file and accounting
            // unit follow in the same order for each figure.
            list.append({prefix + QLatin1String(m.code) + QLatin1String(f.code),
                         QString::fromUtf8(m.caption) + QString::fromUtf8(f.caption),
                         QString::fromUtf8("按期间取%1的%2").arg(QString::fromUtf8(m.caption), QString::fromUtf8(f.caption)),
                         {codeKind, 7, 8, 52}});
        }
    }
    return list;
}

QList<KxFormulaFunction> InventoryFunctions()
{
    struct Kind
    {
        const char* code;
        const char* caption;
        bool balance;
    };
    // `balance` tells whether a kind has closing and opening figures besides its turnover. Six
    // kinds have them and five do not, which with "cha" makes 6 x 3 + 5 + 1 = 24 functions.
    const Kind kinds[] = {
        {"", "含税成本", true},       {"sl", "数量", true},         {"jx", "进项税", true},
        {"xx", "销项税", false},      {"nb", "不含税成本", true},   {"xe", "含税销售额", false},
        {"nx", "不含税销售额", false}, {"yf", "已付账款", false},    {"ys", "已收账款", false},
        {"wf", "未付账款", true},     {"ws", "未收账款", true},
    };
    QList<KxFormulaFunction> list;
    // A name belongs to one object and not to a period, hence the single-object kind 66 and no
    // kind 7.
    list.append(Fn("cha", "对象名", "存货对象的名称", {66, 8, 52}));
    for (const Kind& k : kinds) {
        const QString caption = QString::fromUtf8(k.caption);
        if (k.balance) {
            list.append({QStringLiteral("ch%1y").arg(QLatin1String(k.code)), caption + QStringLiteral("期末"),
                         caption + QStringLiteral("的期末余额"), {67, 7, 8, 52}});
            list.append({QStringLiteral("ch%1yc").arg(QLatin1String(k.code)), caption + QStringLiteral("期初"),
                         caption + QStringLiteral("的期初余额"), {67, 7, 8, 52}});
        }
        // Outside the test, since each kind has a turnover: "xx" yields "chxxf" alone, while "wf"
        // yields "chwfy", "chwfyc" and "chwff".
        list.append({QStringLiteral("ch%1f").arg(QLatin1String(k.code)), caption + QStringLiteral("发生额"),
                     caption + QStringLiteral("的本期发生额"), {67, 7, 8, 52}});
    }
    return list;
}

// The order here is the order in which branches are offered. Function names must be unique across
// all branches, without regard to case, because FindFunction stops at the first match. The first
// four branches name the same 26 functions as kBuiltIns in KxExprFunctions.cpp, so a change to one
// table needs the same change in the other.
QList<KxFormulaBranch> MakeBranches()
{
    QList<KxFormulaBranch> branches;
    // Kind 9 is one wizard field that becomes several call arguments, since its text contains
    // commas. With x = 8000 and the field "-10000000,5000,0,0.03" the call has five arguments,
    // thus two brackets: caseif gives 10005000 x 0 + 3000 x 0.03 = 90, caseone gives 0.03. At
    // exactly x = 5000 the second bracket is not yet reached.
    branches.append({QStringLiteral("逻辑函数"),
                     {
                         Fn("iif", "条件取值", "条件为真取第二个参数，否则取第三个参数", {3, 1, 1}),
                         Fn("caseif", "分段累进", "对各段超过起点的部分乘以该段的值后求和，如累进税", {1, 9}),
                         Fn("caseone", "分段取值", "取所在段的值", {1, 9}),
                     }});
    branches.append({QStringLiteral("字符函数"),
                     {
                         Fn("len", "长度", "字符串的字节数", {2}),
                         Fn("left", "左取", "从左边取若干字节", {2, 6}),
                         Fn("right", "右取", "从右边取若干字节", {2, 6}),
                         Fn("mid", "中间取", "从第几个字节起取若干字节", {2, 1, 6}),
                         Fn("trim", "去空格", "去掉前后空格", {2}),
                         Fn("ltrim", "去前空格", "去掉前面的空格", {2}),
                         Fn("rtrim", "去后空格", "去掉后面的空格", {2}),
                         Fn("str", "数转字", "数值转为字符串，可指定小数位数", {1, 5}),
                         Fn("val", "字转数", "字符串转为数值", {2}),
                         Fn("num", "中文数字", "整数逐位写成中文数字，如12为一二", {1}),
                     }});
    // Two fields are shown for max and min, though the calculator takes one or more numbers. For
    // round the second field may stay empty, which rounds to a whole number.
    branches.append({QStringLiteral("数学函数"),
                     {
                         Fn("abs", "绝对值", "数值的绝对值", {1}),
                         Fn("int", "取整", "不大于该数的最大整数", {1}),
                         Fn("round", "四舍五入", "按小数位数四舍五入", {1, 5}),
                         Fn("max", "最大值", "各参数中的最大值", {1, 1}),
                         Fn("min", "最小值", "各参数中的最小值", {1, 1}),
                         Fn("sqrt", "平方根", "数值的平方根", {1}),
                         Fn("power", "乘方", "第一个参数的第二个参数次方", {1, 1}),
                     }});
    branches.append({QStringLiteral("日期函数"),
                     {
                         Fn("today", "今天", "今天的日期", {}),
                         Fn("year", "年", "日期的年", {4}),
                         Fn("month", "月", "日期的月", {4}),
                         Fn("day", "日", "日期的日", {4}),
                         Fn("days", "天数", "两个日期之间的天数，第三个参数为1时每月按30天计", {4, 4, 1}),
                         Fn("changeday", "日期文字", "日期写成年月日", {4, 2}),
                     }});
    branches.append({QStringLiteral("系统函数"),
                     {
                         Fn("zw", "数据文件", "当前数据文件", {}),
                         Fn("pzt", "凭证期间", "凭证年月，参数为0时为凭证年", {17}),
                         Fn("dwdm", "核算单位", "当前核算单位代码", {}),
                     }});
    // sum and count take their condition last, after path and unit, so a condition on the current
    // report leaves two empty arguments in the middle, which BuildCall has to keep.
    branches.append({QStringLiteral("报表函数"),
                     {
                         Fn("sum", "区域求和", "对区域内满足条件的单元格求和", {12, 13, 52, 16}),
                         Fn("count", "区域计数", "区域内满足条件的单元格个数", {12, 13, 52, 16}),
                         Fn("get", "取单元格", "取单元格的内容", {12, 13, 52}),
                         Fn("dir", "报表路径", "当前报表路径去掉若干级", {14, 13}),
                         Fn("dirn", "表号", "报表路径最后一级的号", {14, 13}),
                         Fn("dirt", "路径末级", "报表路径的最后一级", {14, 13}),
                         Fn("bbpath", "母表路径", "从母表起若干级的路径", {14, 13}),
                         Fn("bbxh", "子表序号", "表号及各级子表号", {14}),
                         Fn("bbna", "报表名称", "报表或子表的名称", {13}),
                         Fn("col", "当前栏", "当前单元格的栏号", {}),
                         Fn("row", "当前行", "当前单元格的行号", {}),
                         Fn("horz", "组函数栏", "组函数当前单元格的栏号", {}),
                         Fn("vert", "组函数行", "组函数当前单元格的行号", {}),
                         Fn("char", "栏名", "栏号的字母，如1为A", {15}),
                         Fn("page", "页号", "打印时的页号", {}),
                         Fn("totalpage", "总页数", "打印时的总页数", {}),
                     }});
    // The double-entry ledger has no prefix, so its names are as short as "y", "f" or "n". The
    // cash-flow ledger asks for kind 11 in place of account codes.
    branches.append({QString::fromUtf8(kDoubleEntryBranch), LedgerFigures(QString(), 10)});
    branches.append({QString::fromUtf8(kSingleEntryBranch), LedgerFigures(QStringLiteral("xm"), 10)});
    branches.append({QString::fromUtf8(kCashFlowBranch), LedgerFigures(QStringLiteral("xj"), 11)});
    branches.append({QStringLiteral("存货取数函数"), InventoryFunctions()});
    branches.append({QStringLiteral("工资取数函数"),
                     {
                         Fn("gz", "工资数", "对象的工资项目之和", {68, 69, 7, 8, 52}),
                         Fn("gzb", "部门工资数", "工资部门的工资项目之和", {68, 69, 7, 8, 52}),
                     }});
    // Original value, quantity ("sl") and depreciation ("zj") each have the endings "y", "yc" and
    // "f"; there is no credit side as in the ledgers. "gda" looks up a name and so takes one
    // classification and no period.
    branches.append({QStringLiteral("固定资产取数函数"),
                     {
                         Fn("gda", "分类名称", "资产分类项目的名称", {70, 8, 52}),
                         Fn("gdy", "原值期末", "原值的期末余额", {71, 7, 8, 52}),
                         Fn("gdyc", "原值期初", "原值的期初余额", {71, 7, 8, 52}),
                         Fn("gdf", "原值发生额", "原值的本期发生额", {71, 7, 8, 52}),
                         Fn("gdsly", "数量期末", "数量的期末余额", {71, 7, 8, 52}),
                         Fn("gdslyc", "数量期初", "数量的期初余额", {71, 7, 8, 52}),
                         Fn("gdslf", "数量发生额", "数量的本期发生额", {71, 7, 8, 52}),
                         Fn("gdzjy", "累计折旧期末", "折旧的期末余额", {71, 7, 8, 52}),
                         Fn("gdzjyc", "累计折旧期初", "折旧的期初余额", {71, 7, 8, 52}),
                         Fn("gdzjf", "折旧发生额", "折旧的本期发生额", {71, 7, 8, 52}),
                     }});
    return branches;
}

const QList<KxFormulaBranch>& AllBranches()
{
    static const QList<KxFormulaBranch> branches = MakeBranches();
    return branches;
}

} // namespace

// Only kColumnContext filters, leaving 9 of the 12 branches; any other value gets them all. The
// result is a list of the caller's own, so changing it does not touch the catalogue.
QList<KxFormulaBranch> CFunctionCatalog::Branches(int context)
{
    QList<KxFormulaBranch> branches;
    for (const KxFormulaBranch& branch : AllBranches()) {
        const bool bookBranch = branch.strCaption == QString::fromUtf8(kDoubleEntryBranch)
                                || branch.strCaption == QString::fromUtf8(kSingleEntryBranch)
                                || branch.strCaption == QString::fromUtf8(kCashFlowBranch);
        if (context == kColumnContext && bookBranch)
            continue;
        branches.append(branch);
    }
    return branches;
}

const KxFormulaArgKind* CFunctionCatalog::FindArgKind(int kind)
{
    for (const KxFormulaArgKind& k : ArgKinds()) {
        if (k.nKind == kind)
            return &k;
    }
    return nullptr;
}

// Searches the full table and not the result of Branches, because the pointer returned must
// outlive this call. The filtered list only decides whether the branch found is offered: "XMY"
// finds "xmy" in context 0 and gives null in context 4.
const KxFormulaFunction* CFunctionCatalog::FindFunction(const QString& name, int context)
{
    for (const KxFormulaBranch& branch : AllBranches()) {
        for (const KxFormulaFunction& function : branch.functions) {
            if (function.strName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // A function of a branch the context leaves out is not offered.
            for (const KxFormulaBranch& offered : Branches(context)) {
                if (offered.strCaption == branch.strCaption)
                    return &function;
            }
            // Names are unique, so once the branch is left out there is no point in searching
            // further.
            return nullptr;
        }
    }
    return nullptr;
}

// The texts go in as they are: quotes around a string must already be there, and neither the name
// nor the number of arguments is checked. Without arguments the result is still a call, such as
// "today()".
QString CFunctionCatalog::BuildCall(const QString& name, const QStringList& arguments)
{
    int count = int(arguments.size());
    // Only the tail is cut, and blanks count as empty. An empty text in the middle keeps its comma
    // so that later arguments hold their positions: "A1:C5", "", "", "vert()>2" for sum gives
    // "sum(A1:C5,,,vert()>2)", while "5", "" for round gives "round(5)".
    while (count > 0 && arguments.at(count - 1).trimmed().isEmpty())
        --count;
    return name + QLatin1Char('(') + arguments.mid(0, count).join(QLatin1Char(',')) + QLatin1Char(')');
}

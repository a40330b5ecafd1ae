/*
 * Holds the fixed table of modules and features and answers from it what the program offers. The
 * table is built first, then BuildModuleList cuts it down to what the registered descriptors
 * support; the lookups and ApplyModuleAvailability come after that, since they go by whatever
 * entries are left. The result of the last step lives in the descriptors themselves, as
 * m_bEnabled.
 */
#include "ModuleCatalogue.h"

#include "KxContext.h"
#include "KxDataType.h"

namespace {

// `type` ties the entry to one descriptor; a feature passes -1 and lists in `types` the
// descriptors that can carry it.
void Add(CModuleInfoArray& catalogue, int module, const char* name, const QString& description, int type,
         const char* types = "")
{
    CModuleInfo info;
    info.m_nModule = module;
    info.m_strName = QString::fromUtf8(name);
    info.m_strDescription = description;
    info.m_nType = type;
    info.m_strTypes = QString::fromLatin1(types);
    catalogue.append(info);
}

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

void BuildTavqModuleCatalogue(CModuleInfoArray& c)
{
    // Entries are appended to what the array already holds, so it should come in empty. The
    // numbers do not follow the list order (10 stands before 6), and FeatureModuleNumber returns
    // the same numbers, so both must change together.
    Add(c, 0, "复式账", U("会计核算的基本模块，主要含：会计科目及其年初余额，") + U("记账凭证分类、制作、复核登账，会计账簿，余额及发生额表。"), 1);
    Add(c, 1, "单式账", U("出纳用模块，主要含：账户及其年初余额，记账，对账，余额调节，账簿，余额及发生额表。"), 2);
    Add(c, 2, "辅助核算", U("主要提供给行政事业会计使用，专门处理预算科目，生成动态的收支明细表。"), -1, " 1 2 ");
    Add(c, 3, "固定资产", U("固定资产卡片、固定资产折旧"), 21);
    Add(c, 4, "往来结算", U("往来客户、往来结算、往来账账龄分析。"), -1, " 1 2 ");
    Add(c, 5, "现金流量表", U("现金流量表项目、现金流量表项目账、现金流量表"), -1, " 1 ");
    Add(c, 10, "票据", U("银行账户管理，拨款，支票业务。"), -1, " 2 ");
    Add(c, 6, "利息计算", U("账簿记录计息，记账。"), -1, " 1 2 ");
    Add(c, 7, "集团核算", U("同一个账簿文件中，内置多个独立核算单位，自动产生汇总信息。"), -1, " 1 2 6 7 ");
    Add(c, 8, "工资", U("部门，员工，多种格式工资表，工资条，工资汇总表。"), 6);
    Add(c, 9, "存货基本业务", U("存货目录及年初余额，存货购销、领用、移库业务。") + U("存货成本、存货账表。"), 7);
    Add(c, 11, "货款结算", U("存货购销货款结算。"), -1, " 7 ");
    Add(c, 12, "成本核算", U("原材料领用，制造费用的归集和分配、产品成本计算，产品入库。"), -1, " 7 ");
    Add(c, 13, "订货、计划", U("存货采购计划、销售计划，购销订货。"), -1, " 7 ");
    Add(c, 14, "销价管理", U("存货销售价格管理。"), -1, " 7 ");
    Add(c, 15, "盘存、储量监控", U("存货盘存、储量监控。"), -1, " 7 ");
    Add(c, 16, "柜台售价核算", U("存货批发转柜台零售，售价库存、进销差价核算。"), -1, " 7 ");
    Add(c, 17, "变价移库", U("存货变价移库业务。"), -1, " 7 ");
}

bool BuildModuleList(CModuleInfoArray& catalogue)
{
    // The survivors go into a second list because the first is being iterated. Entry 7 with " 1 2
    // 6 7 " stays if any one of those four types is registered; entry 3 needs type 21 itself.
    CModuleInfoArray kept;
    for (const CModuleInfo& info : catalogue) {
        bool keep = false;
        if (info.m_nType >= 0) {
            keep = FindModuleDataType(info.m_nType, false) != nullptr;
        } else {
            for (const QString& part : info.m_strTypes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                keep = keep || FindModuleDataType(part.toInt(), false) != nullptr;
        }
        if (keep)
            kept.append(info);
    }
    catalogue = kept;
    return !catalogue.isEmpty();
}

bool GetModuleFlag(const CModuleInfoArray& catalogue, int module)
{
    for (const CModuleInfo& info : catalogue)
        if (info.m_nModule == module)
            return true;
    return false;
}

int FeatureModuleNumber(int type, int kind)
{
    // A negative kind asks for the module itself rather than one of its features: type 7 gives
    // entry 9.
    if (kind < 0) {
        switch (type) {
        case 1: return 0;
        case 2: return 1;
        case 6: return 8;
        case 7: return 9;
        case 21: return 3;
        default: return -1;
        }
    }
    if (type == 1 || type == 2) {
        switch (kind) {
        case 0: return 2;
        case 2: return 4;
        case 3: return 5;
        case 4: return 6;
        case 5: return 10;
        default: return -1;
        }
    }
    // Kind is not negative here, so 0 to 6 map to entries 11 to 17, for example kind 3 to 14.
    if (type == 7 && kind <= 6)
        return 11 + kind;
    return -1;
}

bool IsFeatureAvailable(const CModuleInfoArray& catalogue, bool databaseOpen, int type, int kind)
{
    if (!databaseOpen)
        return true;
    const int module = FeatureModuleNumber(type, kind);
    return module >= 0 && GetModuleFlag(catalogue, module);
}

void ApplyModuleAvailability(const CModuleInfoArray& catalogue, const QString& operatorCode,
                             const QStringList& withheld, bool showAll)
{
    for (CKxDataType* m : KxContext().GetModules()) {
        bool enabled = m->m_nType == 0 || m->m_nType == 3;
        // Feature entries carry -1 and so enable no descriptor; only entries tied to a single type
        // count.
        for (const CModuleInfo& info : catalogue)
            enabled = enabled || info.m_nType == m->m_nType;
        const bool exempt = (m->m_nType == 0 && operatorCode == QLatin1String("101")) || showAll;
        if (enabled && !exempt && withheld.contains(QStringLiteral("%1/0/0").arg(m->m_nType)))
            enabled = false;
        // The flag is worked out afresh on each call, so a module withheld for one operator can
        // come back for the next. Type 7 is withheld by the item "7/0/0".
        m->m_bEnabled = enabled ? 1 : 0;
    }
}

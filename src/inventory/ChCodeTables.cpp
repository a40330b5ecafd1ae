/*
 * Describes the inventory module's code tables (reasons, warehouses and departments, price kinds,
 * categories, tax rates, fund accounts, trading partners) to the CKxTab framework, which asks for
 * table names, captions, rights, words and columns through overrides, many of them answered by the
 * shared helpers at the top. Tax rates also check the item table CH, so a rate that items use is
 * neither changed nor deleted. Trading partners pass opening balances to process-wide hooks
 * installed with SetChKhBalanceHooks. Imports and dialog saves write the row and its balance in
 * one transaction; a dialog save must be armed with SetDialogSave before DoInsert or DoModify and
 * cleared afterwards.
 */
#include "ChCodeTables.h"

#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxRights.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"

namespace {

// Matches the .0000001 written out in the SQL conditions below, so memory and database agree on
// which rates are equal. Rates one unit apart in the sixth decimal, such as 13.000000 and
// 13.000001, still count as different.
constexpr double kRateTolerance = 0.0000001;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The words every inventory code table shares; `rds` names the table's records.
QString InventoryWord(const QString& key, const QString& rds, const char* numna, const CKxTab& table, int variant)
{
    if (key == QLatin1String("##code@"))
        return Utf8("代码");
    if (key == QLatin1String("##rds@"))
        return rds;
    if (key == QLatin1String("##father@"))
        return Utf8("父项");
    if (key == QLatin1String("##sub@"))
        return Utf8("子项");
    if (key == QLatin1String("##name@"))
        return Utf8("名称");
    if (key == QLatin1String("##numna@"))
        return Utf8(numna);
    if (key == QLatin1String("##imf@"))
        return Utf8("存货数据");
    // The qualified name bypasses virtual dispatch. A plain call would land in the table's own
    // GetTemplateWord, which calls this function again, without end.
    return table.CKxTab::GetTemplateWord(variant, key);
}

// Questions 0, 2 (yes), 1 (the module's right), 10 (module), 11 (log), 12 and 13 (icons).
int InventoryOption(int question, const char* right, int log, int icon, int secondIcon)
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        // Question 1 is the one answer that depends on the user: the right is looked up at each
        // call in module 7, the module that question 10 reports.
        return int(HasModuleRight(7, QString::fromLatin1(right)));
    case 10:
        return 7;
    case 11:
        return log;
    case 12:
        return icon;
    case 13:
        return secondIcon;
    default:
        return 0;
    }
}

QString CodeColumn(const char* levels, QString* widths, int* flags)
{
    // Both outputs are optional; a caller that wants only the column name passes null for them.
    if (widths)
        *widths = QString::fromLatin1(levels);
    if (flags)
        *flags = CKxTab::CODE_DIGITS | CKxTab::CODE_LEVELS;
    return QStringLiteral("KNO");
}

// Bit 1 of a numbering parameter: numbers run per warehouse, department or fund account.
bool NumbersPerKey(int param) { return (GetInventoryParamInt(param) & 2) != 0; }

} // namespace

// ----- Reasons and purposes ---------------------------------------------------------------------

CChFun::CChFun(int kind) : m_nKind(kind == 1 ? 1 : 0) { InitValueArrays(); }

// The table follows the `variant` argument and not m_nKind, so one object can name both tables.
// Any variant other than 1 means the reasons table.
QString CChFun::GetTableName(int variant) const { return variant == 1 ? QStringLiteral("CHFUN") : QStringLiteral("CHRSN"); }

QString CChFun::GetCaption(int variant) const { return variant == 1 ? Utf8("其它出库用途") : Utf8("其它入库来由"); }

int CChFun::GetOption(QObject*, int question) const
{
    // GetOption receives no variant, so the kind fixed in the constructor chooses right, log and
    // icons. An object built for the wrong kind would check the wrong right.
    const bool issue = m_nKind == 1;
    return InventoryOption(question, issue ? "69" : "68", issue ? 69 : 68, issue ? 570 : 569, issue ? 521 : 583);
}

QString CChFun::GetTemplateWord(int variant, const QString& key) const
{
    return InventoryWord(key, GetCaption(variant), "种", *this, variant);
}

int CChFun::DeclareTextColumns(QStringList* defs) const
{
    // A null list asks just for the number of text columns. The constant must stay equal to the
    // number of appends below, so a new column changes both; the other Declare functions here
    // follow the same rule.
    if (!defs)
        return 3;
    defs->append(Utf8("KNO 代码 0 3 0 0 60 0 LEFT"));
    defs->append(Utf8("NA 名称 0 60 0 0 200 1 LEFT"));
    defs->append(Utf8("NT 备注 0 255 0 0 200 3 LEFT"));
    return int(defs->size());
}

QString CChFun::GetCodeColumn(QString* widths, int* flags) const { return CodeColumn("2", widths, flags); }

bool CChFun::AllowMerge(CKxDatabase*, int variant, const CKxTab&, const CKxTab&)
{
    // Purposes can be merged at any time. Reasons cannot while parameter 6 has bit 1 set: values 2
    // and 3 block the merge, 0, 1 and 4 allow it, because each code may then have a number
    // sequence of its own.
    return variant == 1 || !NumbersPerKey(6);
}

// ----- Warehouses and departments ---------------------------------------------------------------

namespace {
// The arrays from here to kLbSecondIcons are parallel and indexed by kind 0 to 4. A new kind needs
// an entry at the same position in each of them and a higher limit in LbKind.
const char* const kLbTableNames[] = {"ChLb", "ChDep", "ChCj", "ChLs", "ChBm"};
const char* const kLbCaptionTexts[] = {"存货仓库", "存货销售部门", "产品", "存货零售部门", "存货领用部门"};
const char* const kLbRights[] = {"03", "61", "65", "66", "67"};
const int kLbLogs[] = {2, 61, 65, 66, 67};
const int kLbIcons[] = {562, 563, 566, 567, 568};
const int kLbSecondIcons[] = {506, 564, 318, 564, 601};
// Keeps the array index in range: -1 or 7 becomes 0, the warehouse kind, instead of reading past
// the arrays.
int LbKind(int variant) { return variant >= 0 && variant < 5 ? variant : 0; }
} // namespace

CChLb::CChLb(int kind) : m_nKind(LbKind(kind)) { InitValueArrays(); }

QString CChLb::GetTableName(int variant) const { return QString::fromLatin1(kLbTableNames[LbKind(variant)]); }

QString CChLb::GetCaption(int variant) const { return Utf8(kLbCaptionTexts[LbKind(variant)]); }

int CChLb::GetOption(QObject*, int question) const
{
    // m_nKind can index directly because the constructor has already passed it through LbKind.
    return InventoryOption(question, kLbRights[m_nKind], kLbLogs[m_nKind], kLbIcons[m_nKind], kLbSecondIcons[m_nKind]);
}

QString CChLb::GetTemplateWord(int variant, const QString& key) const
{
    return InventoryWord(key, GetCaption(variant), "个", *this, variant);
}

int CChLb::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 6;
    defs->append(Utf8("KNO 代码 0 4 0 0 50 0 LEFT"));
    defs->append(Utf8("NA 名称 0 40 0 0 140 1 LEFT"));
    defs->append(Utf8("NGR 负责人 0 20 0 0 60 2 LEFT"));
    defs->append(Utf8("TEL 电话 0 30 0 0 100 3 LEFT"));
    defs->append(Utf8("OPRS 操作员 1 4000 0 0 100 4 LEFT"));
    defs->append(Utf8("NT 备注 0 255 0 0 200 6 LEFT"));
    return int(defs->size());
}

QString CChLb::GetCodeColumn(QString* widths, int* flags) const { return CodeColumn("2", widths, flags); }

bool CChLb::AllowMerge(CKxDatabase*, int variant, const CKxTab&, const CKxTab&)
{
    const int kind = LbKind(variant);
    // Kinds 0 and 2 depend on both numbering parameters, the department kinds on parameter 7
    // alone. With parameter 6 at 2 and parameter 7 at 0, two warehouses cannot be merged but two
    // sales departments can.
    if (kind == 0 || kind == 2)
        return !NumbersPerKey(6) && !NumbersPerKey(7);
    return !NumbersPerKey(7);
}

// ----- Sales price kinds ------------------------------------------------------------------------

CChx::CChx() { InitValueArrays(); }

QString CChx::GetTableName(int) const { return QStringLiteral("Chx"); }

QString CChx::GetCaption(int) const { return Utf8("存货销售价种"); }

int CChx::GetOption(QObject*, int question) const { return InventoryOption(question, "79", 79, 582, 605); }

QString CChx::GetTemplateWord(int variant, const QString& key) const
{
    return InventoryWord(key, GetCaption(variant), "个", *this, variant);
}

int CChx::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 3;
    defs->append(Utf8("KNO 代码 0 2 0 0 50 0 LEFT"));
    defs->append(Utf8("NA 名称 0 20 0 0 120 1 LEFT"));
    defs->append(Utf8("OPRS 操作员 1 4000 0 0 220 4 LEFT"));
    return int(defs->size());
}

QString CChx::GetCodeColumn(QString* widths, int* flags) const { return CodeColumn("1", widths, flags); }

int CChx::LoadKinds(CKxDatabase* db, bool stockLevels, CKxTabArray* records)
{
    if (!records)
        return 0;
    // The caller's list is emptied first in both modes, so old entries never mix with the new
    // ones.
    records->RemoveAll();
    if (!stockLevels) {
        CChx loader;
        return loader.SelectRecords(db, 0, QString(), QString(), records);
    }
    // The stock levels are fixed records built in memory with codes 1 and 2; this branch does not
    // touch `db`.
    for (const auto& [code, name] : {std::pair{"1", "低储量"}, {"2", "高储量"}}) {
        CChx level;
        level.CodeValue() = QString::fromLatin1(code);
        level.NameValue() = Utf8(name);
        records->Add(level);
    }
    return records->GetSize();
}

// ----- Categories -----------------------------------------------------------------------------------

CChd::CChd() { InitValueArrays(); }

QString CChd::GetTableName(int) const { return QStringLiteral("CHD"); }

QString CChd::GetCaption(int) const { return Utf8("存货分类"); }

int CChd::GetOption(QObject*, int question) const { return InventoryOption(question, "09", 9, 579, 578); }

QString CChd::GetTemplateWord(int variant, const QString& key) const
{
    // Categories answer with their own words and do not use InventoryWord, so ##numna@ and ##imf@
    // fall through to the framework's words here.
    if (key == QLatin1String("##code@"))
        return Utf8("代码");
    if (key == QLatin1String("##rds@"))
        return Utf8("类别");
    if (key == QLatin1String("##father@"))
        return Utf8("父类");
    if (key == QLatin1String("##sub@"))
        return Utf8("子类");
    if (key == QLatin1String("##name@"))
        return Utf8("类别名称");
    return CKxTab::GetTemplateWord(variant, key);
}

int CChd::DeclareTextColumns(QStringList* defs) const
{
    // Counts FNO, the parent code, along with the code, name and note columns.
    if (!defs)
        return 4;
    defs->append(Utf8("KNO 代码 0 30 0 0 80 0"));
    defs->append(Utf8("NA 名称 0 100 0 0 200 1"));
    defs->append(Utf8("FNO 父科目 0 20 0 1 0"));
    defs->append(Utf8("NT 备注 0 255 0 1 200 3"));
    return int(defs->size());
}

// ----- Tax rates ------------------------------------------------------------------------------------

CChTaxRate::CChTaxRate() { InitValueArrays(); }

QString CChTaxRate::GetTableName(int) const { return QStringLiteral("ChTaxRate"); }

QString CChTaxRate::GetCaption(int) const { return Utf8("存货税率"); }

int CChTaxRate::GetOption(QObject*, int question) const { return InventoryOption(question, "08", 8, 578, 320); }

QString CChTaxRate::GetTemplateWord(int variant, const QString& key) const
{
    if (key == QLatin1String("##name@"))
        return Utf8("税率名称");
    return InventoryWord(key, Utf8("税率"), "个", *this, variant);
}

int CChTaxRate::DeclareNumColumns(QStringList* defs) const
{
    if (!defs)
        return 1;
    defs->append(Utf8("R 税率 0 10 6 0 60 13 CENTER"));
    return int(defs->size());
}

int CChTaxRate::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 2;
    defs->append(Utf8("KNO 代码 0 4 0 0 50 0 LEFT"));
    defs->append(Utf8("NA 名称 0 40 0 0 200 1 LEFT"));
    return int(defs->size());
}

QString CChTaxRate::GetCodeColumn(QString* widths, int* flags) const { return CodeColumn("1", widths, flags); }

bool CChTaxRate::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    // The framework's checks come first; the rate is adjusted only on a record they accept.
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    // A negative entry is taken as its absolute value, so -13 is saved as 13. This must precede
    // the upper limit, otherwise -150 would pass it. A value within the tolerance below zero is
    // left alone, since the comparisons treat it as zero.
    if (Rate() < -kRateTolerance)
        Rate() = -Rate();
    // The highest rate accepted is 99.999999, the largest with six decimals below 100; the small
    // addition absorbs floating-point error. Exactly 100 is refused.
    if (Rate() > 99.999999 + kRateTolerance / 10) {
        if (message)
            *message = Utf8("税率应在0～100％之间！");
        return false;
    }
    return true;
}

bool CChTaxRate::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                                   QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    // The insert asks with no former record, a change with the record as it was.
    const CChTaxRate* old = record && record != this ? dynamic_cast<const CChTaxRate*>(record) : nullptr;
    // A change within the tolerance is no change of rate. Editing just the name therefore returns
    // early, and the rate's use by items does not prevent it.
    const bool moved = !old || qAbs(old->Rate() - Rate()) > kRateTolerance;
    if (!moved)
        return true;
    // Every other record with this rate, whether or not this one is written yet.
    bool ok = true;
    // Excluding the record's own code keeps it from counting as its own duplicate when it is
    // already in the table. The tolerance catches equal rates whose stored doubles differ
    // slightly.
    const int others = db->QueryInt(QStringLiteral("Select Count(*) From ChTaxRate Where abs(R-?)<.0000001 And KNO<>?"),
                                    QString(), {Rate(), CodeValue()}, &ok);
    // The count means nothing after a failed query, so the error is tested first and refuses the
    // save.
    if (!ok)
        return refuse(db->LastError());
    if (others > 0)
        return refuse(Utf8("此税率已经被设置，不能再重复设置此税率！"));
    // Items are matched by the rate's value and not by its code, so moving a used rate from 13 to
    // 9 would leave items at 13 with no entry in this table. The old rate is the one looked up; an
    // insert has none and skips this.
    if (old) {
        const bool used = IsRateUsed(db, old->Rate(), &ok);
        if (!ok)
            return refuse(db->LastError());
        if (used)
            return refuse(Utf8("此税率已经被使用于存货目录之中，不能修改它！"));
    }
    return true;
}

bool CChTaxRate::CanDelete(CKxDatabase* db, int variant, QString* message)
{
    if (!CKxTab::CanDelete(db, variant, message))
        return false;
    bool ok = true;
    const bool used = IsRateUsed(db, Rate(), &ok);
    // Deletion needs a successful read and no use. A failed read also blocks it, and the message
    // below then carries the database error instead of the usage text.
    if (ok && !used)
        return true;
    if (message)
        *message = ok ? Utf8("此税率已经被使用于存货目录之中，不能删除！") : db->LastError();
    return false;
}

bool CChTaxRate::IsRateUsed(CKxDatabase* db, double rate, bool* ok)
{
    // `ok` must not be null. False is returned both for an unused rate and for a failed read, so
    // callers have to look at `ok` before they trust the answer.
    bool read = true;
    *ok = true;
    // A file without a catalogue has no item using a rate.
    if (!db->TableExists(QStringLiteral("CH"), &read))
        return (*ok = read) && false;
    // An item uses the rate if either its input tax or its output tax matches, hence the same
    // value is bound twice.
    const int count = db->QueryInt(
        QStringLiteral("Select Count(*) From CH Where abs(TaxRate-?)<.0000001 Or abs(TaxsRate-?)<.0000001"), QString(),
        {rate, rate}, ok);
    return *ok && count > 0;
}

int CChTaxRate::SelectByRate(CKxDatabase* db, double rate, CKxTabArray* records)
{
    CChTaxRate loader;
    // The rate goes into the condition as text. Format 'f' with nine decimals avoids exponent
    // notation and always uses a decimal point whatever the locale: 13 gives
    // abs(R-13.000000000)<.0000001.
    return loader.SelectRecords(db, 0,
                                QStringLiteral("Where abs(R-") + QString::number(rate, 'f', 9) + QStringLiteral(")<.0000001"),
                                QString(), records);
}

bool CChTaxRate::InsertZeroRate(CKxDatabase* db)
{
    CKxTabArray zero;
    // Makes the call repeatable: a zero rate found under any code or name is kept, and nothing is
    // inserted.
    if (SelectByRate(db, 0, &zero) > 0)
        return true;
    CChTaxRate rate;
    rate.CodeValue() = QStringLiteral("1");
    rate.NameValue() = Utf8("零税率");
    rate.Rate() = 0;
    return rate.InsertRecord(db, 0);
}

// ----- Fund accounts ----------------------------------------------------------------------------

CChDesh::CChDesh() { InitValueArrays(); }

QString CChDesh::GetTableName(int) const { return QStringLiteral("ChDesh"); }

QString CChDesh::GetCaption(int) const { return Utf8("存货购销资金账户"); }

int CChDesh::GetOption(QObject*, int question) const { return InventoryOption(question, "63", 63, 565, 312); }

QString CChDesh::GetTemplateWord(int variant, const QString& key) const
{
    // These words are tested before the shared helper because it would answer the same keys with
    // its general terms.
    if (key == QLatin1String("##rds@"))
        return Utf8("资金账户");
    if (key == QLatin1String("##name@"))
        return Utf8("资金账户名称");
    return InventoryWord(key, Utf8("资金账户"), "个", *this, variant);
}

int CChDesh::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 3;
    defs->append(Utf8("KNO 代码 0 4 0 0 50 0 LEFT"));
    defs->append(Utf8("NA 名称 0 40 0 0 140 1 LEFT"));
    defs->append(Utf8("NT 备注 0 255 0 0 200 2 LEFT"));
    return int(defs->size());
}

QString CChDesh::GetCodeColumn(QString* widths, int* flags) const { return CodeColumn("1", widths, flags); }

bool CChDesh::AllowMerge(CKxDatabase*, int, const CKxTab&, const CKxTab&)
{
    // Either parameter with bit 1 set is enough to block the merge, as for warehouses.
    return !NumbersPerKey(6) && !NumbersPerKey(7);
}

// ----- Trading partners -------------------------------------------------------------------------

namespace {

ChKhBalanceHooks& BalanceHooks()
{
    // A function-local static is constructed at first use, so hooks can be installed even from
    // another file's static initialisation. Until then its members are empty, and callers must
    // test each one before calling it.
    static ChKhBalanceHooks hooks;
    return hooks;
}

int KhKind(int variant) { return variant == 1 ? 1 : 0; }

} // namespace

ChKhBalanceHooks SetChKhBalanceHooks(ChKhBalanceHooks hooks)
{
    // The old hooks are moved out before the new ones go in, and handed back so that the caller
    // can restore them later.
    ChKhBalanceHooks previous = std::move(BalanceHooks());
    BalanceHooks() = std::move(hooks);
    return previous;
}

CChKh::CChKh(int kind) : m_nKind(KhKind(kind)) { InitValueArrays(); }

// Folding the variant first limits the name to CHKH0 or CHKH1; a variant of 5 gives CHKH0.
QString CChKh::GetTableName(int variant) const { return QStringLiteral("CHKH%1").arg(KhKind(variant)); }

QString CChKh::GetCaption(int variant) const { return KhKind(variant) == 1 ? Utf8("应收客户") : Utf8("应付客户"); }

int CChKh::GetOption(QObject*, int question) const
{
    const bool receivable = m_nKind == 1;
    // Question 2 has a right of its own here, where the shared helper always says yes.
    // MayEnterInventoryOpening asks this question, so the right decides whether opening balances
    // may be entered.
    if (question == 2)
        return int(HasModuleRight(7, QString::fromLatin1(receivable ? "75" : "64")));
    return InventoryOption(question, receivable ? "74" : "62", receivable ? 74 : 62, 571, receivable ? 511 : 551);
}

QString CChKh::GetTemplateWord(int variant, const QString& key) const
{
    if (key == QLatin1String("##code@"))
        return Utf8("客户代码");
    if (key == QLatin1String("##father@"))
        return Utf8("父类组");
    if (key == QLatin1String("##name@"))
        return Utf8("客户名称");
    if (key == QLatin1String("##imf@"))
        return Utf8("存货业务数据");
    return InventoryWord(key, Utf8("往来客户"), "种", *this, variant);
}

int CChKh::DeclareIntColumns(QStringList* defs) const
{
    if (!defs)
        return 1;
    defs->append(Utf8("XE 信用额度 0 0 0 1 100 20 RIGHT"));
    return int(defs->size());
}

int CChKh::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 15;
    for (const char* def :
         {"KNO 代码 0 30 0 0 80 0 LEFT", "FNO 父类组 0 30 0 0 0 0 LEFT", "NA 名称 0 40 0 0 140 1 LEFT",
          "QA 全称 0 100 0 0 180 2 LEFT", "ADR 地址 0 120 0 0 160 3 LEFT", "WWW 网址 0 50 0 0 100 4 LEFT",
          "EMAIL 邮箱 0 50 0 0 100 5 LEFT", "MGR 联系人 0 20 0 0 70 6 LEFT", "TEL 电话 0 30 0 0 100 7 LEFT",
          "TNO 税号 0 30 0 0 100 8 LEFT", "BNO 账号 0 30 0 0 100 9 LEFT", "BHA 银行户名 0 60 0 0 120 10 LEFT",
          "BNA 开户行名 0 60 0 0 120 11 LEFT", "BADR 开户行址 0 120 0 0 120 12 LEFT", "NT 备注 0 255 0 0 100 50 LEFT"})
        defs->append(Utf8(def));
    return int(defs->size());
}

bool CChKh::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    // Id 2001 is the parent group FNO in this table, the column declared right after KNO, whereas
    // in the item catalogue the same id is the name.
    const QString parent = TextValue(2001).trimmed();
    if (!parent.isEmpty()) {
        CChKh group(m_nKind);
        if (group.LoadByKey(db, variant, parent, nullptr, 0, nullptr, -1) < 1)
            return refuse(FormatString(Utf8("父类组“%s”不存在！"), parent));
    }
    if (IntValue(kCreditLimit) < 0)
        return refuse(Utf8("信用额度不能为负数！"));
    // The order of these defaults matters. The full name is filled from the name first, so that an
    // empty account holder can then take it; with both empty, a partner named A gets A in both.
    // Reversed, the holder would stay empty.
    if (TextValue(kFullName).isEmpty())
        TextValue(kFullName) = NameValue();
    if (TextValue(kAccountHolder).isEmpty())
        TextValue(kAccountHolder) = TextValue(kFullName);
    if (TextValue(kBankAddress).isEmpty())
        TextValue(kBankAddress) = TextValue(kAddress);
    return true;
}

void CChKh::GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1,
                         int reserved2) const
{
    // The opening balance has no column: FillOpeningBalances places it in the note, and it is
    // shown from there.
    if (id == kCreditLimit)
        text = FormatIntNumber(IntValue(kCreditLimit));
    else if (id == kOpeningBalance)
        text = TextValue(kNote);
    else
        CKxTab::GetValueText(text, db, variant, id, separators, reserved1, reserved2);
}

int CChKh::KindSign() const { return GetCustomerKindSign(m_nKind); }

bool MayEnterInventoryOpening(const CKxTab& table)
{
    // All three conditions must hold. GetOption is virtual, so the table passed in decides by its
    // own right whether question 2 is granted.
    return CheckCurrentUnitIsLeaf(nullptr) && table.GetOption(nullptr, 2) != 0 && GetAppEnvironment().m_nMM <= 0;
}

bool ReadImportedFigure(const QString& caption, const QString& text, double* value)
{
    const QString t = text.trimmed();
    // Blank text counts as 0 and is accepted. Otherwise the whole trimmed text must be a number: "
    // 12.5 " gives 12.5, while "abc" and "1,200" are refused with a message and leave `value`
    // unchanged.
    bool number = t.isEmpty();
    const double v = number ? 0.0 : t.toDouble(&number);
    if (!number) {
        KxMessageBox(FormatString(Utf8("%s“%s”无效！"), caption, text), MB_OK | MB_ICONHAND);
        return false;
    }
    if (value)
        *value = v;
    return true;
}

bool CChKh::MayEnterOpeningBalance() const { return MayEnterInventoryOpening(*this); }

int CChKh::CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                        int option)
{
    CKxTab::CollectNames(db, variant, captions, ids, required, option);
    // The amount column is offered only to users who may enter balances. Captions, ids and
    // required flags are parallel lists and must grow together; 0 marks the column as optional.
    if (MayEnterOpeningBalance()) {
        captions.append(Utf8("金额"));
        ids.append(kOpeningBalance);
        required.append(0);
    }
    return int(ids.size());
}

bool CChKh::SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id,
                          const QString& text, void* extra)
{
    if (id != kOpeningBalance)
        return CKxTab::SetColumnText(db, variant, row, caption, id, text, extra);
    // `extra` must point to a double, or be null, for this column; ImportRows supplies its local
    // amount.
    return ReadImportedFigure(caption, text, static_cast<double*>(extra));
}

bool CChKh::ImportRows(CKxDatabase* db, int variant, int row, bool leaf, const QStringList& captions,
                       const QList<int>& ids, const QList<int>& mapping, const QStringList& fields, void* extra,
                       int option)
{
    double amount = 0;
    // Opened before the row is written, so the partner and its balance are kept together. The
    // early returns below all leave without reaching Commit.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    if (!CKxTab::ImportRows(db, variant, row, leaf, captions, ids, mapping, fields, &amount, option))
        return false;
    if (extra)
        *static_cast<double*>(extra) = amount;
    const int at = int(ids.indexOf(kOpeningBalance));
    // The balance is stored only if the file supplies its column. An unmapped column leaves the
    // stored balance alone, while a mapped but blank field stores 0.
    const bool mapped = at >= 0 && at < mapping.size() && mapping[at] >= 0;
    if (mapped) {
        QString message;
        const ChKhBalanceHooks& hooks = BalanceHooks();
        // A missing hook fails the row just as a refusal does, so an amount from the file is not
        // silently lost.
        if (!hooks.store || !hooks.store(db, KindSign(), UnitValue(), CodeValue(), amount, &message)) {
            if (!message.isEmpty())
                KxMessageBox(message, MB_OK | MB_ICONHAND);
            return false;
        }
    }
    return tx.Commit();
}

bool CChKh::FillOpeningBalances(CKxDatabase* db, const QString& parent, CKxTabArray& records) const
{
    const ChKhBalanceHooks& hooks = BalanceHooks();
    // After this call the notes hold balances, or nothing if the hook is missing or fails. Such
    // records are for display; saving them back would overwrite the partners' remarks.
    if (hooks.fill && hooks.fill(db, KindSign(), UnitOrCurrent(nullptr), parent, records))
        return true;
    // Remarks are no balance.
    for (int i = 0; i < records.GetSize(); ++i)
        records[i].TextValue(kNote).clear();
    return false;
}

bool CChKh::ReadOpeningBalance(CKxDatabase* db, const QString& code, double* amount) const
{
    const ChKhBalanceHooks& hooks = BalanceHooks();
    // Without an installed hook the result is false and `amount` is not touched.
    return hooks.read && hooks.read(db, KindSign(), UnitOrCurrent(nullptr), code, amount);
}

void CChKh::SetDialogSave(const double* balance)
{
    m_bDialogSave = true;
    // A null balance still arms the dialog save: no balance is stored, but the year-begin refresh
    // runs if its hook is installed. The figure is copied, so the pointer need not outlive the
    // call.
    m_bHasBalance = balance != nullptr;
    m_dBalance = balance ? *balance : 0.0;
}

int CChKh::SaveWithOpeningBalance(CKxDatabase* db, const CKxTab* old, const double* balance, QString* message)
{
    SetDialogSave(balance);
    int result = 0;
    if (old) {
        // DoModify takes the old record by non-const reference, so it works on a clone and the
        // caller's record stays as it was.
        const std::unique_ptr<CKxTab> stored(old->Clone());
        result = DoModify(db, m_nKind, *stored, false, message);
    } else {
        result = DoInsert(db, m_nKind, message);
    }
    // Cleared whatever the result, otherwise a later insert or modify on this object would store
    // the same balance again.
    ClearDialogSave();
    return result;
}

int CChKh::DoInsert(CKxDatabase* db, int variant, QString* message)
{
    if (!m_bDialogSave)
        return CKxTab::DoInsert(db, variant, message);
    // The lambda names the base class explicitly; a virtual call would come back here with the
    // flag still set and recurse.
    return SaveWithBalance(db, message, [&]() { return CKxTab::DoInsert(db, variant, message); });
}

int CChKh::DoModify(CKxDatabase* db, int variant, CKxTab& old, bool openingBalance, QString* message)
{
    if (!m_bDialogSave)
        return CKxTab::DoModify(db, variant, old, openingBalance, message);
    return SaveWithBalance(db, message,
                           [&]() { return CKxTab::DoModify(db, variant, old, openingBalance, message); });
}

int SaveRowWithBalance(CKxDatabase* db, QString* message, const std::function<int()>& save,
                       const std::function<bool()>& after)
{
    CKxTransaction tx(db);
    if (!tx.IsActive()) {
        if (message)
            *message = db ? db->LastError() : QString();
        return 0;
    }
    const int result = save();
    // Only 1 counts as saved. Any other result goes back to the caller unchanged, without running
    // `after` and without a commit.
    if (result != 1)
        return result;
    // Runs inside the open transaction, so a refused balance also keeps the row from being
    // committed. This case and a failed commit are reported as 0.
    if (!after())
        return 0;
    return tx.Commit() ? 1 : 0;
}

int CChKh::SaveWithBalance(CKxDatabase* db, QString* message, const std::function<int()>& save)
{
    return SaveRowWithBalance(db, message, save, [&] {
        const ChKhBalanceHooks& hooks = BalanceHooks();
        // A balance that cannot be stored is refused, never dropped.
        if (m_bHasBalance
            && (!hooks.store || !hooks.store(db, KindSign(), UnitValue(), CodeValue(), m_dBalance, message)))
            return false;
        // With neither a balance nor a refresh hook there is nothing left to do and the save
        // succeeds. With the hook installed its result decides, balance or not. A balance without
        // the hook returns false, so the transaction is not committed even though the balance was
        // stored.
        return !(m_bHasBalance || hooks.refreshYearBegin)
            || (hooks.refreshYearBegin
                && hooks.refreshYearBegin(db, m_nKind == 1 ? 706 : 705, UnitValue(), CodeValue()));
    });
}

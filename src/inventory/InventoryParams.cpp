/*
 * Keeps the accounting parameters and the additional-field definitions of stock documents in two
 * process-wide caches, and changes a parameter on request. A read without a database is answered
 * from a loaded cache; a read with one refills the cache from it, except in ReadInventoryParams,
 * which leaves the cache alone. A change checks the right and the value, makes the backup, takes
 * exclusive use, runs the side action and replaces the row in one transaction, then reads the
 * cache again.
 */
#include "InventoryParams.h"

#include "BookCardField.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperationBackup.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "SysCsParam.h"

namespace {

constexpr int kGroup = 4070;
constexpr int kNumber = 10;

// `values` has one entry per parameter whether loaded or not, so a checked index can be used on it
// without looking at `loaded`.
struct ParamCache
{
    bool loaded = false;
    QStringList values = QStringList(kInventoryParamCount, QString());
};

ParamCache& Cache()
{
    static ParamCache cache;
    return cache;
}

// The additional-field sets: ((class × 7 + kind) × 2 + side) × 2 + part.
constexpr int kFieldSetCount = 84;

struct FieldCache
{
    bool loaded = false;
    CKxDatabase* source = nullptr;
    QList<CBookCardField> sets[kFieldSetCount];
};

FieldCache& Fields()
{
    static FieldCache cache;
    return cache;
}

// The arguments must be in range already. Class 2, kind 6, side 1, part 1 gives ((2 × 7 + 6) × 2 +
// 1) × 2 + 1 = 83, the last of the 84 sets.
int FieldSetIndex(int docClass, int kind, int side, int part) { return ((docClass * 7 + kind) * 2 + side) * 2 + part; }

InventoryParamSideAction& SideAction()
{
    static InventoryParamSideAction action;
    return action;
}

bool Refuse(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

} // namespace

void InitInventoryParamTexts(QStringList* names, QStringList* values)
{
    if (names) {
        // The choices of the number length, value 0 for 4 digits up to value 4 for 8. They go into
        // entry 17, the choices of parameter 8 (2 × 8 + 1), which the table below leaves blank.
        QStringList lengths;
        for (int n = 4; n <= 8; ++n)
            lengths.append(FormatString("%d位", n));
        const char* pairs[] = {
            "纳税方式", "小规模纳税人;一般纳税人",
            "与复式账是否连接", "不连接;连接",
            "是否使用货物条形码", "不使用;使用",
            "订货、出货时是否需要指明业务员", "不需要;需要",
            "存货入库时是否需要检验员确认", "不需要;需要",
            "存货出入库时是否需要仓管员确认", "不需要;需要",
            "采购、入库、损溢、付款单号编排方式", "按年;按月;按年、仓库(资金账户);按月、仓库(资金账户)",
            "销售、出库、领用、收款单号编排方式",
            "按年;按月;按年、销售(领用部门或资金账户);按月、销售(领用部门或资金账户)",
            "单号长度", "",
            "单据大小次序应与时序一致", "可以不一致;一致",
            "业务时间控制", "事后记账;实时业务",
            "生成记账凭证时销项税生成方式", "期末单独计提;逐单计提",
            "月结时是否检查单号的连续性", "不检查;检查",
            "是否使用货位号", "不使用;使用",
            "是否允许负库存", "不允许;允许",
            "存货图片大小控制", "原图;10KB以内;50KB以内;100KB以内;500KB以内;1MB以内",
        };
        names->clear();
        for (const char* p : pairs)
            names->append(QString::fromUtf8(p));
        (*names)[17] = lengths.join(u';');
    }
    if (values)
        *values = InventoryParamDefaults();
}

QStringList InventoryParamDefaults()
{
    QStringList values(kInventoryParamCount, QStringLiteral("0"));
    // The values are positions in the choice lists, counted from 0: "3" is 按月 with the warehouse
    // or department for the two numberings and 100KB以内 for the pictures.
    values[6] = values[7] = values[15] = QStringLiteral("3");
    values[12] = values[14] = QStringLiteral("1");
    return values;
}

QString InventoryParamChoiceText(int index, int value)
{
    QStringList names;
    InitInventoryParamTexts(&names, nullptr);
    if (value < 0)
        return QString();
    return GetDelimitedField(names.value(2 * index + 1), value, u';');
}

// Lowers the two flags only; the old contents stay until the next read replaces them.
void ResetInventoryParamCache()
{
    Cache().loaded = false;
    Fields().loaded = false;
}

// Any `sign` above zero counts as inbound and any `part` but zero as 1: class 1, kind 3, sign 5,
// part 2 gives "D1311".
QString StockDocFieldSetKey(int docClass, int kind, int sign, int part)
{
    return FormatString("D%d%d%d%d", docClass, kind, sign > 0 ? 1 : 0, part ? 1 : 0);
}

QList<CBookCardField> GetStockDocCardFields(int docClass, int kind, int sign, int part, CKxDatabase* db)
{
    const int side = sign > 0 ? 1 : 0;
    part = part != 0 ? 1 : 0;
    if (docClass < 0 || docClass > 2 || kind < 0 || kind > 6)
        return QList<CBookCardField>();
    FieldCache& cache = Fields();
    const int index = FieldSetIndex(docClass, kind, side, part);
    if (cache.loaded && !db)
        return cache.sets[index];
    CKxDatabase* source = db ? db : KxContext().GetDatabase();
    if (!source || !source->IsOpen())
        return cache.sets[index];
    // One statement refills all the sets by appending, so each is emptied first; otherwise a
    // second read would double the fields.
    for (QList<CBookCardField>& set : cache.sets)
        set.clear();
    // A file without the definitions' table has no fields; one that cannot be asked stays unread.
    bool ok = true;
    const bool exists = source->TableExists(GetCardTableName(kStockDocFieldCards), &ok);
    if (!ok) {
        cache.loaded = false;
        return QList<CBookCardField>();
    }
    QList<CBookCardField> all;
    if (exists) {
        CBookCardField::LoadWhere(source, kStockDocFieldCards,
                                  QStringLiteral("Where KNO Like ") + KxLikePrefix(QStringLiteral("D"), source),
                                  QStringLiteral("Order by KNO,RN"), &all, QVariantList(), &ok);
        if (!ok) {
            cache.loaded = false;
            return QList<CBookCardField>();
        }
    }
    // Gives the digit's value, or -1 when it is not a digit or is above `last`. A card such as
    // "D3000" (class 3) is skipped below and never reaches the index calculation.
    const auto digit = [](QChar c, int last) { return c >= u'0' && c <= QChar(u'0' + last) ? c.unicode() - u'0' : -1; };
    for (const CBookCardField& f : std::as_const(all)) {
        const QString key = f.KNO.trimmed();
        if (key.size() != 5 || key.at(0) != u'D')
            continue;
        const int c = digit(key.at(1), 2), k = digit(key.at(2), 6), g = digit(key.at(3), 1), p = digit(key.at(4), 1);
        if (c < 0 || k < 0 || g < 0 || p < 0)
            continue;
        cache.sets[FieldSetIndex(c, k, g, p)].append(f);
    }
    cache.loaded = true;
    cache.source = source;
    return cache.sets[index];
}

QList<CBookCardField> GetCachedStockDocCardFields(int docClass, int kind, int sign, int part, CKxDatabase* db)
{
    const FieldCache& cache = Fields();
    CKxDatabase* source = db ? db : KxContext().GetDatabase();
    // Passing null lets the cache answer; passing the source forces a new read. After a failed
    // read `loaded` stays FALSE, so the next call tries again.
    const bool fresh = cache.loaded && cache.source == source;
    return GetStockDocCardFields(docClass, kind, sign, part, fresh ? nullptr : source);
}

QString GetInventoryParam(int index, CKxDatabase* db)
{
    ParamCache& cache = Cache();
    if (index < 0 || index >= kInventoryParamCount)
        return QString();
    if (cache.loaded && !db)
        return cache.values[index];
    // Emptied before reading, so that a source that is not open gives empty text and not the
    // values of an earlier database.
    cache.values = QStringList(kInventoryParamCount, QString());
    CKxDatabase* source = db ? db : KxContext().GetDatabase();
    // What could not be read is not taken for the stored values: the cache stays unloaded.
    if (!source || !source->IsOpen()) {
        cache.loaded = false;
        return cache.values[index];
    }
    QStringList values;
    ReadInventoryParams(source, &values);
    cache.values = values;
    cache.loaded = true;
    return cache.values[index];
}

int GetInventoryParamInt(int index, CKxDatabase* db) { return TextToInt(GetInventoryParam(index, db)); }

bool ReadInventoryParams(CKxDatabase* db, QStringList* values)
{
    *values = InventoryParamDefaults();
    if (!db || !db->IsOpen())
        return false;
    QList<CSysCsParam> rows;
    CSysCsParam reader(db);
    reader.LoadSorted(kGroup, kNumber, &rows);
    for (const CSysCsParam& row : rows) {
        const int n = TextToInt(row.CsNa);
        if (n >= 0 && n < kInventoryParamCount)
            (*values)[n] = row.CsVal;
    }
    return true;
}

// Hands back the action that was set before, so that a caller can restore it.
InventoryParamSideAction SetInventoryParamSideAction(InventoryParamSideAction action)
{
    InventoryParamSideAction previous = std::move(SideAction());
    SideAction() = std::move(action);
    return previous;
}

bool SetInventoryParam(CKxDatabase* db, int index, int value, QString* message)
{
    if (message)
        message->clear();
    if (!RequireRight(7, QStringLiteral("02"), message))
        return false;
    QStringList names;
    InitInventoryParamTexts(&names, nullptr);
    if (index < 0 || index >= kInventoryParamCount || value < 0
        || value >= int(names.value(2 * index + 1).split(u';').size()))
        return Refuse(message, QStringLiteral("核算参数无效！"));
    // With `db` given this reads the stored value and not a cached one. Comparing here, before the
    // backup and the exclusive check, spares both when nothing changes.
    const int before = GetInventoryParamInt(index, db);
    if (before == value)
        return true;
    if (!KxBackupBeforeOperation())
        return false;
    if (!db->CheckExclusive(true))
        return false;
    bool stored = false;
    {
        // The block ends the transaction object's life before the data file is reopened below.
        CKxTransaction tx(db);
        stored = tx.IsActive();
        // Any change of the ledger link cuts it, and that cannot stop the change; the other
        // side actions renumber and may refuse.
        const bool hasAction = index == 1 || index == 6 || index == 7 || index == 8 || (index == 9 && value == 1);
        if (stored && hasAction && SideAction()) {
            const bool done = SideAction()(db, index, before, value);
            if (index != 1)
                stored = done;
        }
        CSysCsParam row(db);
        // Deleting first works whether or not a row was stored, and leaves a single row for this
        // number.
        stored = stored
                 && row.DeleteWhere(QStringLiteral("Where Cs=? And CsN=? And CsNa=?"), QString(),
                                    {kGroup, kNumber, QString::number(index)});
        if (stored) {
            row.Set(kGroup, kNumber, QString::number(index), QString::number(value));
            stored = row.Insert();
        }
        if (stored) {
            CKxLogTask(7, 1, FormatString("设置核算参数(%s)：%s->%s", names.value(2 * index),
                                          InventoryParamChoiceText(index, before), InventoryParamChoiceText(index, value)));
            stored = tx.Commit();
        }
        if (!stored && message && message->isEmpty())
            *message = db->LastError();
    }
    // The exclusive check took the data file for this connection alone; give it back.
    if (!db->IsServer() && !db->Reopen() && stored && message)
        *message = db->LastError();
    // Called for its effect on the cache, after success and failure alike, so that later reads
    // without a database see what `db` now holds.
    GetInventoryParam(index, db);
    return stored;
}

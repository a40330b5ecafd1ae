/*
 * Holds the records for the accounting classes and the item catalogue: their columns, displayed
 * texts, import, checks and the writes that follow a save. BeforeSave corrects and refuses values
 * using the record and the parameters, CheckBeforeModify compares them with other tables, and
 * AfterInsert and AfterModify write pictures and pass a changed class on to the stock tables.
 * Opening balances are not item columns: they go through one shared set of hooks or, as detailed
 * lines, to the stock document engine. A dialog has to set them before DoInsert or DoModify, which
 * then save row and balance together. The unit functions at the end convert between stored small
 * units and the big/small notation.
 */
#include "ChCatalogue.h"

#include "ChCodeTables.h"
#include "ChDataType.h"
#include "ImageStore.h"
#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPinyin.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxPrompt.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "StockDocEngine.h"

#include <cmath>

namespace {

QString CatText(const char* text) { return QString::fromUtf8(text); }

// Differences below this count as zero. BeforeSave also stores it as an input tax rate when
// parameter 0 is off, and CheckBeforeModify reads that back as rate 0.
constexpr double kItemTolerance = 0.0000001;
// A factor below this means there is no big unit, so 0 and 1 are treated alike.
constexpr double kMinFactor = 1.000001;

// The index is the class code that gets stored, so the order must not change. A further class also
// needs the 5 in BuildClassList and GetClassName raised.
const char* const kClassNames[] = {"商品", "原材料", "半成品", "产成品", "低耗品"};

// An unknown key gives an empty text, by which CChz::GetTemplateWord knows to ask the base class.
QString CatalogueWord(const QString& key, std::initializer_list<std::pair<const char*, const char*>> words)
{
    for (const auto& [k, w] : words)
        if (key == QLatin1String(k))
            return CatText(w);
    return QString();
}

// The static is built on first use, so hooks can be set before this file's other data is ready.
// All records share this one set.
ChItemOpeningHooks& OpeningHooks()
{
    static ChItemOpeningHooks hooks;
    return hooks;
}

} // namespace

// Hands back the former hooks, so a caller can replace them for a while and restore them
// afterwards.
ChItemOpeningHooks SetChItemOpeningHooks(ChItemOpeningHooks hooks)
{
    ChItemOpeningHooks previous = std::move(OpeningHooks());
    OpeningHooks() = std::move(hooks);
    return previous;
}

// ----- Accounting classes -----------------------------------------------------------------------

CChz::CChz() { InitValueArrays(); }

QString CChz::GetTableName(int) const { return QStringLiteral("CHZ"); }

QString CChz::GetCaption(int) const { return CatText("存货会计分类"); }

int CChz::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return int(HasModuleRight(7, QStringLiteral("09")));
    case 10:
        return 7;
    case 11:
        return 9;
    case 12:
        return 512;
    case 13:
        return 578;
    default:
        return 0;
    }
}

QString CChz::GetTemplateWord(int variant, const QString& key) const
{
    const QString word = CatalogueWord(key, {{"##code@", "代码"}, {"##rds@", "类别"}, {"##father@", "父类"},
                                    {"##sub@", "子类"}, {"##name@", "类别名称"}});
    return word.isEmpty() ? CKxTab::GetTemplateWord(variant, key) : word;
}

// With a null list only the number of columns is asked for. That literal has to match the
// definitions appended below, here and in the other Declare functions.
int CChz::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 2;
    defs->append(CatText("KNO 代码 0 2 0 0 80 0"));
    defs->append(CatText("NA 名称 0 100 0 0 200 1"));
    return int(defs->size());
}

QString CChz::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("1");
    if (flags)
        *flags = CODE_DIGITS | CODE_FROM_ZERO | CODE_LEVELS;
    return QStringLiteral("KNO");
}

// Replaces the contents of the list with class records that exist in memory only.
// InsertDefaultClasses uses the full set as its template.
int CChz::BuildClassList(CKxTabArray* records, int mode, int kind, int subset)
{
    if (!records)
        return 0;
    records->RemoveAll();
    const auto add = [&](int code) {
        CChz r;
        r.CodeValue() = QString::number(code);
        r.NameValue() = CatText(kClassNames[code]);
        records->Add(r);
    };
    // This case offers a part of the classes: a negative subset gives codes 1 and 2, zero gives 2
    // alone, and a positive one gives 2 and 3. Any other mode or kind gives all five.
    if (mode == 0 && kind == 1) {
        if (subset < 0)
            add(1);
        add(2);
        if (subset > 0)
            add(3);
    } else {
        for (int code = 0; code < 5; ++code)
            add(code);
    }
    return records->GetSize();
}

QString CChz::GetClassName(int code) { return code >= 0 && code < 5 ? CatText(kClassNames[code]) : QString(); }

// Adds the classes whose codes are not in the table yet, so a second run inserts nothing. Only
// codes are compared, so a renamed class keeps its name. The first failed insert ends the run.
bool CChz::InsertDefaultClasses(CKxDatabase* db)
{
    if (!db)
        return false;
    QStringList lists[1];
    bool ok = true;
    // The codes are trimmed on the right because the search below compares whole texts, and a
    // padded code would not be found.
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO) From CHZ"), QString(), QVariantList(), lists, 1, &ok);
    if (!ok)
        return false;
    CKxTabArray classes;
    BuildClassList(&classes, 1, 0, 0);
    for (const CKxTab& c : classes) {
        if (lists[0].contains(c.CodeValue()))
            continue;
        CChz row;
        row.CopyValuesFrom(c);
        if (!row.InsertRecord(db, 0))
            return false;
    }
    return true;
}

// ----- Catalogue --------------------------------------------------------------------------------

CCh::CCh() { InitValueArrays(); }

QString CCh::GetTableName(int) const { return QStringLiteral("CH"); }

QString CCh::GetCaption(int) const { return CatText("存货目录"); }

int CCh::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
        return 1;
    case 1:
        return int(HasModuleRight(7, QStringLiteral("04")));
    case 2:
        return int(HasModuleRight(7, QStringLiteral("05")));
    case 10:
        return 7;
    case 11:
        return 3;
    case 12:
        return 515;
    case 13:
        return 550;
    default:
        return 0;
    }
}

QString CCh::GetTemplateWord(int, const QString& key) const
{
    return CatalogueWord(key, {{"##code@", "存货代码"}, {"##rds@", "存货"}, {"##father@", "父类组"}, {"##sub@", "子项"},
                      {"##name@", "存货名称"}, {"##numna@", "种"}, {"##imf@", "账务资料"}});
}

int CCh::DeclareIntColumns(QStringList* defs) const
{
    if (!defs)
        return 2;
    defs->append(CatText("NUDOT 数量小数位数 0 0 0 1 60 40 CENTER"));
    defs->append(CatText("DJDOT 单价小数位数 0 0 0 1 60 41 CENTER"));
    return int(defs->size());
}

int CCh::DeclareNumColumns(QStringList* defs) const
{
    if (!defs)
        return 3;
    // The captions and widths follow the parameters each time they are asked for.
    const bool general = GetInventoryParamInt(0) != 0;
    defs->append(CatText("DWN 单位换算系数 0 16 6 1 60 6 CENTER"));
    // When parameter 0 is off the column gets width 0 instead of being dropped, so the count of 3
    // holds. The output rate then also loses the first part of its caption.
    defs->append(CatText("TaxRate 进项税率 0 10 6 0 %1 10 CENTER").arg(general ? 60 : 0));
    defs->append(CatText("TaxsRate %1税率 0 10 6 0 60 11 CENTER").arg(general ? CatText("销项") : QString()));
    return int(defs->size());
}

int CCh::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 11;
    defs->append(CatText("KNO 代码 0 30 0 0 80 0 LEFT"));
    defs->append(CatText("NA 存货名称 0 60 0 0 180 1 LEFT"));
    defs->append(CatText("GG 规格 0 50 0 0 120 2 LEFT"));
    defs->append(CatText("ADR 产地 0 50 0 0 120 3 LEFT"));
    defs->append(CatText("DW 单位 0 10 0 0 60 4 LEFT"));
    defs->append(CatText("BDW 大单位 0 10 0 0 60 5 LEFT"));
    // Bar code and storage place work the same way: their parameters change the width, not the
    // number of columns.
    defs->append(CatText("TXM 条码 0 40 0 0 %1 7 LEFT").arg(GetInventoryParamInt(2) != 0 ? 100 : 0));
    defs->append(CatText("POS 货位号 0 255 0 0 %1 8 LEFT").arg(GetInventoryParamInt(13) != 0 ? 100 : 0));
    defs->append(CatText("CHZ 会计分类 0 2 0 0 80 20 LEFT"));
    defs->append(CatText("CHD 分类 0 30 0 0 100 21 LEFT"));
    defs->append(CatText("NT 备注 0 255 0 0 100 90 LEFT"));
    return int(defs->size());
}

int CCh::DeclareGroup3Columns(QStringList* defs) const
{
    if (!defs)
        return 2;
    defs->append(CatText("Ben 成本核算方法 0 1 0 0 100 30 LEFT"));
    defs->append(CatText("HS 其他核算方法 0 1 0 0 100 31 LEFT"));
    return int(defs->size());
}

QString CCh::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("4 2 2 2 2");
    if (flags)
        *flags = CODE_DIGITS | CODE_LEVELS;
    return QStringLiteral("KNO");
}

// The cut to 25 comes before the filter. If three of those characters are neither digits nor
// letters, 22 remain and later ones do not fill the gap.
QString CCh::MakeMnemonic() const
{
    const QString initials = GetPinyinInitials(NameValue() + TextValue(kSpec) + TextValue(kOrigin)).left(25);
    return KeepCharClasses(initials, KX_CHARS_DIGITS | KX_CHARS_LETTERS);
}

int CCh::GetReferenceAction(int, const QString& table) const
{
    return table.compare(QLatin1String("ChImage"), Qt::CaseInsensitive) == 0 ? 3 : 2;
}

// The bracket holds the specification: name 螺丝 with specification M8 gives 螺丝(M8). Without one the
// plain name is returned.
QString CCh::GetNameWithOrigin() const
{
    const QString spec = TextValue(kSpec);
    return spec.isEmpty() ? NameValue() : NameValue() + u'(' + spec + u')';
}

// Big unit 箱 and unit 瓶 give 箱/瓶, the same order in which FormatQtyInUnits writes its two numbers.
QString CCh::GetBigUnitText() const
{
    const QString big = TextValue(kBigUnit);
    return big.isEmpty() ? TextValue(kUnit) : big + u'/' + TextValue(kUnit);
}

void CCh::GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1,
                       int reserved2) const
{
    switch (id) {
    case kFactor:
        text = DoubleToText(NumValue(kFactor));
        break;
    case kClass:
        // A blank class is turned into -1 and so into an empty name. Read as a number it would be
        // 0 and show the first class.
        text = CChz::GetClassName(TextValue(kClass).trimmed().isEmpty() ? -1 : TextValue(kClass).trimmed().toInt());
        break;
    case kCostMethod:
        text = GetCostMethodName(Group3Value(kCostMethod));
        break;
    case kOtherMethod:
        text = GetOtherMethodName(Group3Value(kOtherMethod));
        break;
    case kOpeningQty:
    case kOpeningPrice:
    case kOpeningAmount:
    case kOpeningTax: {
        // A list of opening balances carries the item's sums in its note.
        const QStringList sums = TextValue(kNote).split(u';');
        const auto sum = [&](int n) { return TextToDouble(sums.value(n)); };
        if (id == kOpeningQty)
            text = FormatQtyByUnits(sum(0));
        else if (id == kOpeningPrice)
            text = FormatPriceByUnits(sum(0), sum(1));
        else
            text = FormatNumber(sum(id == kOpeningAmount ? 1 : 2), 0, 2, 2, false);
        break;
    }
    case 2086:
        text = GetNameWithOrigin();
        break;
    case 2087:
        text = GetBigUnitText();
        break;
    default:
        CKxTab::GetValueText(text, db, variant, id, separators, reserved1, reserved2);
    }
}

// Fills two parallel lists, captions in choices[0] and order clauses in choices[1], so the caller
// must pass an array of at least two. The first choice has an empty clause.
int CCh::GetSortChoices(CKxDatabase*, int, const QString&, const QString&, QStringList* choices)
{
    static const char* const orders[][2] = {{"默认", ""},
                                            {"名称规格产地", "Order By NA,GG,ADR"},
                                            {"助记码", "Order By ZJM"},
                                            {"条码", "Order By TXM"},
                                            {"货位号", "Order By POS"},
                                            {"会计、存货分类", "Order By CHZ,CHD"},
                                            {"存货、会计分类", "Order By CHD,CHZ"}};
    for (const auto& order : orders) {
        choices[0].append(CatText(order[0]));
        choices[1].append(QString::fromLatin1(order[1]));
    }
    return int(choices[0].size());
}

// Looks for records with the same name and the same specification. A record being changed is
// passed as excluded, or it would find itself by its own code. The message is set whether or not
// something is found.
int CCh::FindSameName(CKxDatabase* db, int variant, CKxTabArray* records, bool exclude, const CKxTab* excluded,
                      QString* message)
{
    if (message)
        *message = CatText("名称和规格");
    QString where = QStringLiteral("Where NA=") + KxSqlLiteral(NameValue(), db) + QStringLiteral(" And GG=")
        + KxSqlLiteral(TextValue(kSpec), db) + BuildWhere(2, false, -1, nullptr, 0, db);
    if (exclude && excluded)
        where += QStringLiteral(" And KNO<>") + KxSqlLiteral(excluded->CodeValue(), db);
    return SelectRecords(db, variant, where, QString(), records);
}

// Adds the opening figures to the columns offered for import. The conditions run from cheap to
// dear, so the warehouse is looked up only if balances may be entered and a warehouse was chosen.
int CCh::CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                      int option)
{
    CKxTab::CollectNames(db, variant, captions, ids, required, option);
    // Without a warehouse the balance would have nowhere to go.
    CChLb warehouse(0);
    if (MayEnterInventoryOpening(*this) && !m_importWarehouse.isEmpty()
        && warehouse.LoadByKey(db, 0, m_importWarehouse, nullptr, 0, nullptr, 0) > 0) {
        captions << CatText("数量") << CatText("金额");
        ids << kOpeningQty << kOpeningAmount;
        if (GetInventoryParamInt(0) == 1) {
            captions << CatText("税额");
            ids << kOpeningTax;
        }
    }
    // Only the name must be given.
    required = QList<int>(ids.size(), 0);
    const int name = int(ids.indexOf(kName));
    if (name >= 0)
        required[name] = 1;
    return int(ids.size());
}

// Opening figures do not belong to the record, so they go into the structure behind extra. Without
// one the text is still checked, then dropped. A quantity is read with the record's factor and
// decimals, so these must be set before it: with factor 12, a plain 3 becomes 36.
bool CCh::SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                        void* extra)
{
    if (id != kOpeningQty && id != kOpeningAmount && id != kOpeningTax)
        return CKxTab::SetColumnText(db, variant, row, caption, id, text, extra);
    double value = 0;
    if (!ReadImportedFigure(caption, text, &value))
        return false;
    auto* figures = static_cast<ItemOpeningFigures*>(extra);
    if (!figures)
        return true;
    // With a big unit a plain quantity counts big units.
    if (id == kOpeningQty)
        figures->quantity = ParseQtyByUnits(text.trimmed());
    else if (id == kOpeningAmount)
        figures->amount = value;
    else
        figures->tax = value;
    return true;
}

// Saves one imported row and its opening balance in one transaction. Both are committed together,
// and a balance that cannot be stored takes the new item back with it.
bool CCh::ImportRows(CKxDatabase* db, int variant, int row, bool leaf, const QStringList& captions,
                     const QList<int>& ids, const QList<int>& mapping, const QStringList& fields, void* extra,
                     int option)
{
    // A column counts as mapped if it was offered and points to a field of the file. Columns that
    // are not mapped get the defaults below: class 0, the first lowest-level category and the unit
    // 件.
    const auto mapped = [&](int id) {
        const int at = int(ids.indexOf(id));
        return at >= 0 && mapping.value(at, -1) >= 0;
    };
    if (!mapped(kClass))
        TextValue(kClass) = QStringLiteral("0");
    if (!mapped(kCategory)) {
        CChd category;
        TextValue(kCategory) = category.LoadFirstLeaf(db, 0, nullptr) > 0 ? category.CodeValue() : QString();
    }
    if (!mapped(kUnit))
        TextValue(kUnit) = CatText("件");
    const bool figuresMapped = mapped(kOpeningQty) || mapped(kOpeningAmount) || mapped(kOpeningTax);

    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // The figures are collected in a local structure, so they are at hand even when the caller
    // passes no extra. The caller's copy is filled after the row has been read.
    ItemOpeningFigures figures;
    if (!CKxTab::ImportRows(db, variant, row, leaf, captions, ids, mapping, fields, &figures, option))
        return false;
    if (extra)
        *static_cast<ItemOpeningFigures*>(extra) = figures;
    const bool given = CompareToZero(figures.quantity) != 0 || CompareToZero(figures.amount) != 0
        || CompareToZero(figures.tax) != 0;
    // A row whose figures are all zero is committed without a balance, even for an item whose
    // methods would refuse an imported one.
    if (figuresMapped && given) {
        QString message;
        if (Group3Value(kCostMethod) == 2 || Group3Value(kOtherMethod) != 0) {
            message = FormatString(CatText("存货“%s”按个别计价或批次、效期核算，年初余额须逐笔录入，不能导入！"),
                                   CodeValue() + u' ' + NameValue());
        } else {
            const auto& store = OpeningHooks().store;
            // The commit depends on the hook's success. Without a hook, or if it fails and leaves
            // no message, the general text below is shown.
            if (store
                && store(db, GetCurrentUnitCode(), m_importWarehouse, CodeValue(), Group3Value(kCostMethod),
                         figures.quantity, figures.amount, figures.tax, &message))
                return tx.Commit();
            if (message.isEmpty())
                message = CatText("年初余额未能保存！");
        }
        // The row goes back with its balance.
        KxMessageBox(message, MB_OK | MB_ICONHAND);
        return false;
    }
    return tx.Commit();
}

// Returns false without a read hook or a target, so a false result does not mean a balance of
// zero.
bool CCh::ReadOpeningFigures(CKxDatabase* db, const QString& warehouse, ItemOpeningFigures* figures) const
{
    const auto& read = OpeningHooks().read;
    return read && figures
        && read(db, GetCurrentUnitCode(), warehouse, CodeValue(), &figures->quantity, &figures->amount, &figures->tax);
}

// Setting the flag is what makes the next DoInsert or DoModify store a balance too. All three
// figures may be zero and are stored even then.
void CCh::SetDialogOpening(const QString& warehouse, const ItemOpeningFigures& figures)
{
    m_bDialogOpening = true;
    m_dialogWarehouse = warehouse;
    m_dialogFigures[0] = figures.quantity;
    m_dialogFigures[1] = figures.amount;
    m_dialogFigures[2] = figures.tax;
}

// Keeps its own copy, so the caller's lines may go away before the save. Once lines are set,
// StoreDialogOpening takes them and ignores the three figures.
void CCh::SetDialogOpeningLines(const QString& warehouse, const CItemOpeningLines& lines)
{
    m_bDialogOpening = true;
    m_dialogWarehouse = warehouse;
    m_dialogLines = std::make_shared<const CItemOpeningLines>(lines);
}

// Stores the dialog's balance and then refreshes the linked ledger balance. Either failure returns
// false, with a message if the caller gave a place for one, and SaveRowWithBalance gets that
// result.
bool CCh::StoreDialogOpening(CKxDatabase* db, QString* message)
{
    const QString unit = GetCurrentUnitCode();
    bool stored = false;
    if (m_dialogLines) {
        // The engine checks the lines against the item's methods and its documents.
        stored = CStockDocEngine::SetItemOpeningBalance(db, Group3Value(kCostMethod), unit, m_dialogWarehouse,
                                                        CodeValue(), *m_dialogLines, false, message);
    } else {
        const auto& store = OpeningHooks().store;
        stored = store
            && store(db, unit, m_dialogWarehouse, CodeValue(), Group3Value(kCostMethod), m_dialogFigures[0],
                     m_dialogFigures[1], m_dialogFigures[2], message);
    }
    if (!stored) {
        if (message && message->isEmpty())
            *message = CatText("年初余额未能保存！");
        return false;
    }
    // The year-begin balance of the ledger account linked to the item's stock (kind 700) follows
    // in the same transaction.
    const QString codes[4] = {m_dialogWarehouse, TextValue(kCategory).trimmed(), TextValue(kClass).trimmed(),
                              QString()};
    if (!CStockDocEngine::RefreshLinkedYearBegin(db, 700, unit, codes)) {
        if (message)
            *message = db->LastError();
        return false;
    }
    return true;
}

// Without a balance from the dialog this is the plain insert. Otherwise the row and the balance
// are handed over as two steps, in that order, because the balance refers to the item's code.
int CCh::DoInsert(CKxDatabase* db, int variant, QString* message)
{
    if (!m_bDialogOpening)
        return CKxTab::DoInsert(db, variant, message);
    return SaveRowWithBalance(
        db, message, [&] { return CKxTab::DoInsert(db, variant, message); },
        [&] { return StoreDialogOpening(db, message); });
}

int CCh::DoModify(CKxDatabase* db, int variant, CKxTab& old, bool openingBalance, QString* message)
{
    if (!m_bDialogOpening)
        return CKxTab::DoModify(db, variant, old, openingBalance, message);
    return SaveRowWithBalance(
        db, message, [&] { return CKxTab::DoModify(db, variant, old, openingBalance, message); },
        [&] { return StoreDialogOpening(db, message); });
}

// Mode 2 yields a text to append to an existing condition, mode 1 a whole Where clause, and other
// modes the bare condition. The category is compared as a prefix, so the categories below it are
// included.
QString CCh::BuildClassCondition(const QString& itemClass, const QString& category, int mode, CKxDatabase* db)
{
    QString condition;
    if (!itemClass.isEmpty())
        condition += QStringLiteral(" And CHZ=") + KxSqlLiteral(itemClass, db);
    if (!category.isEmpty())
        condition += QStringLiteral(" And CHD Like ") + KxLikePrefix(category, db);
    // An empty condition is returned as it is, which keeps mode 1 from producing a Where with
    // nothing behind it.
    if (mode == 2 || condition.isEmpty())
        return condition;
    // Cuts the five characters of the leading " And ", whichever of the two parts came first.
    condition = condition.mid(5);
    return mode == 1 ? QStringLiteral(" Where ") + condition : condition;
}

// The hook puts the balances into the notes, where GetValueText reads them. If that fails the
// notes are emptied, because a remark would otherwise be shown as quantity and amount.
bool CCh::FillOpeningFigures(CKxDatabase* db, const QString& warehouse, CKxTabArray& records)
{
    const auto& fill = OpeningHooks().fill;
    if (fill && fill(db, GetCurrentUnitCode(), warehouse, records))
        return true;
    // A note is no balance.
    for (int i = 0; i < records.GetSize(); ++i)
        records[i].TextValue(kNote).clear();
    return false;
}

// Big units come first, then small ones. Distinct works within one column, so a unit used in both
// appears twice.
QStringList CCh::ReadUsedUnits(CKxDatabase* db)
{
    QStringList units;
    for (const char* column : {"BDW", "DW"}) {
        QStringList found[1];
        const QString c = QString::fromLatin1(column);
        db->QueryStringColumns(QStringLiteral("Select distinct rtrim(") + c + QStringLiteral(") From CH Where ") + c
                                   + QStringLiteral("<>''"),
                               found, 1);
        units += found[0];
    }
    return units;
}

QString CCh::FormatQtyByUnits(double quantity) const
{
    return FormatQtyInUnits(quantity, NumValue(kFactor), IntValue(kQtyDecimals));
}

double CCh::ParseQtyByUnits(const QString& text) const
{
    return ParseQtyInUnits(text, NumValue(kFactor), IntValue(kQtyDecimals));
}

QString CCh::FormatPriceByUnits(double quantity, double amount) const
{
    return FormatPriceInUnits(quantity, amount, NumValue(kFactor), IntValue(kPriceDecimals));
}

// The index is the stored method. Value 2, 个别计价, is tested for by number in BeforeSave and
// ImportRows, so the order must stay.
QString CCh::GetCostMethodName(int value)
{
    static const char* const names[] = {"移动平均", "先进先出", "个别计价"};
    return value >= 0 && value < 3 ? CatText(names[value]) : QString();
}

// BeforeSave takes an empty name as proof that the method does not exist. A new method therefore
// needs both the list and the limit of 4 changed.
QString CCh::GetOtherMethodName(int value)
{
    static const char* const names[] = {"无", "批次", "效期", "批次效期"};
    return value >= 0 && value < 4 ? CatText(names[value]) : QString();
}

// Corrects the record in place as well as checking it, so values may differ afterwards even if a
// later check refuses. The order matters: the decimals are settled before the factor is rounded
// with them.
bool CCh::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    bool number = false;
    // The flag tells a blank or non-numeric text from the valid class 0, since toInt() gives 0 for
    // both.
    const int itemClass = TextValue(kClass).trimmed().toInt(&number);
    if (!number || CChz::GetClassName(itemClass).isEmpty())
        return refuse(CatText("会计分类不存在！"));
    if (GetInventoryParamInt(0) == 0)
        NumValue(kInputTax) = kItemTolerance;
    for (const auto& [id, side] : {std::pair{int(kInputTax), "进"}, {int(kOutputTax), "销"}}) {
        double& rate = NumValue(id);
        // A negative rate is made positive, so -13 is saved as 13. The limit below is tested after
        // that, and -100 is refused as 100.
        if (rate < -kItemTolerance)
            rate = -rate;
        if (rate >= 99.999999)
            return refuse(CatText("%1项税率应在0～100％之间！").arg(CatText(side)));
    }
    if (GetOtherMethodName(Group3Value(kOtherMethod)).isEmpty())
        return refuse(CatText("其他核算方法不存在！"));
    IntValue(kQtyDecimals) = std::clamp(IntValue(kQtyDecimals), 0, 6);
    IntValue(kPriceDecimals) = std::clamp(IntValue(kPriceDecimals), 2, 6);
    // Individually costed items are counted in whole pieces without a big unit. This has to happen
    // before the unit checks, or a big unit that is about to be cleared could still cause a
    // refusal.
    if (Group3Value(kCostMethod) == 2) {
        IntValue(kQtyDecimals) = 0;
        TextValue(kBigUnit).clear();
        NumValue(kFactor) = 0;
    }
    // Tested before the comparison with the big unit, because two empty units would otherwise be
    // reported as equal.
    if (TextValue(kUnit).isEmpty())
        return refuse(CatText("未录入单位！"));
    if (TextValue(kUnit) == TextValue(kBigUnit))
        return refuse(CatText("大、小单位不能相同！"));
    // The factor takes the decimals of the quantity. With 0 decimals 1.4 becomes 1, and the next
    // check refuses it if there is a big unit.
    NumValue(kFactor) = RoundDouble(std::fabs(NumValue(kFactor)), IntValue(kQtyDecimals));
    if (!TextValue(kBigUnit).isEmpty() && NumValue(kFactor) < kMinFactor)
        return refuse(CatText("单位换算系统应该大于1！"));
    // The same parameter gives the column its width. An emptied bar code also passes
    // CheckBeforeModify without its three queries.
    if (GetInventoryParamInt(2) == 0)
        TextValue(kBarCode).clear();
    return true;
}

bool CCh::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                            QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    CChd category;
    // A book without categories keeps its items without one.
    bool counted = false;
    // The counted flag keeps a failed query from passing for an empty category table. An item
    // without a category is accepted only when the table was read and has no rows.
    const bool noCategories = TextValue(kCategory).isEmpty()
        && db->CountRecords(category.GetTableName(0), QString(), QString(), &counted) == 0 && counted;
    if (!noCategories && category.LoadByKey(db, 0, TextValue(kCategory), nullptr, 0, nullptr, -1) < 1)
        return refuse(CatText("存货分类：") + category.ExpandTemplateText(0, CatText("##rds@“%1”不存在！").arg(TextValue(kCategory))));
    for (const auto& [id, side] : {std::pair{int(kInputTax), "进"}, {int(kOutputTax), "销"}}) {
        // The stored 1e-7 of a small-scale taxpayer matches the rate 0.
        const double rate = NumValue(id) <= kItemTolerance * 1.5 ? 0.0 : NumValue(id);
        // Both rates must exist in the table of tax rates, including 0. The margin of 1.5 lets the
        // stored 1e-7 pass as 0 despite small rounding differences.
        if (CChTaxRate::SelectByRate(db, rate, nullptr) < 1)
            return refuse(CatText("存货%1项税率未被设置！").arg(CatText(side)));
    }
    // The insert asks with no former record, a change with the record as it was.
    const CKxTab* old = record && record != this ? record : nullptr;
    // The methods may change only while no other data uses the item. A result other than 0
    // refuses, so a negative one does too, and the captions name the tables concerned.
    if (old && (old->Group3Value(kCostMethod) != Group3Value(kCostMethod)
                || old->Group3Value(kOtherMethod) != Group3Value(kOtherMethod))) {
        QString captions;
        if (CountCodeUse(db, variant, &captions) != 0)
            return refuse(captions + CatText("\n上述表中已有该存货数据，不能修改它的核算方法！"));
    }
    const QString barCode = TextValue(kBarCode).trimmed();
    // Items without a bar code are not compared, so many of them may exist. In the three queries
    // below a failed read refuses in the same way as a real match.
    if (!barCode.isEmpty()) {
        bool ok = true;
        if (db->QueryInt(QStringLiteral("Select Count(*) From CH Where TXM=?"), QString(), {barCode}, &ok) > 1 || !ok)
            return refuse(CatText("条码出现重码！"));
        if (db->QueryInt(QStringLiteral("Select Count(*) From CH Where KNO=?"), QString(), {barCode}, &ok) > 0 || !ok)
            return refuse(CatText("条码不能是存货代码！"));
        if (db->QueryInt(QStringLiteral("Select Count(*) From PCH0 Where MNO=?"), QString(), {barCode}, &ok) > 0 || !ok)
            return refuse(CatText("条码不能是存货的身份号！"));
    }
    return true;
}

// Without a picture set the stored pictures stay as they are. With one, the set under the code is
// deleted and written anew, and after a change of code the pictures under the old code are deleted
// first.
bool CCh::WritePictures(CKxDatabase* db, const CKxTab* old)
{
    if (!m_pictures)
        return true;
    if (old && old->CodeValue() != CodeValue() && !CImageStore::DeleteImages(db, CChDataType::kModule, old->CodeValue()))
        return false;
    return CImageStore::DeleteImages(db, CChDataType::kModule, CodeValue())
           && CImageStore::WriteItemImages(db, CChDataType::kModule, *m_pictures, CodeValue());
}

bool CCh::AfterInsert(CKxDatabase* db, int variant)
{
    return CKxTab::AfterInsert(db, variant) && WritePictures(db, nullptr);
}

// Class and category are also kept in the stock tables, so a change is copied there. A value that
// was blanked is not passed on.
bool CCh::AfterModify(CKxDatabase* db, int variant, const CKxTab& other)
{
    if (!CKxTab::AfterModify(db, variant, other) || !WritePictures(db, &other))
        return false;
    QStringList sets;
    QVariantList params;
    for (const int id : {int(kClass), int(kCategory)}) {
        const QString now = TextValue(id).trimmed();
        if (!now.isEmpty() && now != other.TextValue(id).trimmed()) {
            // Clauses and parameters are appended in step, so the placeholders match by position.
            // If both values changed, the statement reads CHZ=?,CHD=? with class and category in
            // that order.
            sets.append((id == kClass ? QStringLiteral("CHZ") : QStringLiteral("CHD")) + QStringLiteral("=?"));
            params.append(now);
        }
    }
    if (sets.isEmpty())
        return true;
    // The item and every item below it.
    const QString code = CodeValue().trimmed();
    // The prefix takes in the item and those below it: code 0101 also covers 010102.
    const QString where = QStringLiteral(" Where KNO Like ") + KxLikePrefix(code, db);
    QStringList tables;
    // Runs through the kinds 0, 1 and 2 twice, first with false and then with true. For i = 4 that
    // is kind 1 with true.
    for (int i = 0; i < 6; ++i)
        tables.append(GetStockDocTableName(i % 3, i >= 3));
    tables << QStringLiteral("Chxj") << QStringLiteral("Chnum");
    for (const QString& table : tables) {
        if (!db->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set ") + sets.join(u',') + where,
                         QString(), params))
            return false;
    }
    return true;
}

// Writes a quantity in small units as big/small. With factor 12, 41 becomes 3/5 and 36 becomes
// 3/0. Zero gives an empty text if there is a big unit, while without one the number is written as
// it is.
QString CCh::FormatQtyInUnits(double quantity, double factor, int decimals)
{
    const double q = RoundDouble(quantity, decimals);
    if (factor < kMinFactor)
        return DoubleToText(q);
    if (CompareToZero(q) == 0)
        return QString();
    const double whole = std::trunc(std::fabs(q) / factor);
    // Rounded again because subtracting the whole units can leave a tiny binary remainder, which
    // would otherwise show up in the text.
    const double rest = RoundDouble(std::fabs(q) - whole * factor, decimals);
    const long long big = static_cast<long long>(whole) * (q < 0 ? -1 : 1);
    return QString::number(big) + u'/' + (std::fabs(rest) < kItemTolerance ? QStringLiteral("0") : DoubleToText(rest));
}

// The reverse of FormatQtyInUnits. With factor 12, 3/5 gives 5 + 3 * 12 = 41, and a plain 3 gives
// 36. Commas are dropped as thousands separators, and without a big unit the whole text is one
// number.
double CCh::ParseQtyInUnits(const QString& text, double factor, int decimals)
{
    QString t = text;
    t.remove(u',');
    if (factor < kMinFactor)
        return RoundDouble(TextToDouble(t), decimals);
    const int slash = int(t.indexOf(u'/'));
    // The big part is rounded to a whole number. Its sign holds for the whole quantity, and a sign
    // on the small part is ignored: -3/5 gives -41.
    const double big = RoundDouble(TextToDouble(slash < 0 ? t : t.left(slash)), 0);
    const double sign = big < 0 ? -1.0 : 1.0;
    const double small = slash < 0 ? 0.0 : RoundDouble(TextToDouble(t.mid(slash + 1)), decimals);
    return RoundDouble((std::fabs(small) + std::fabs(big) * factor) * sign, decimals);
}

// Quantity 24, amount 60 and factor 12 give 2.5 for the small unit and 30 for the big one, written
// big first.
QString CCh::FormatPriceInUnits(double quantity, double amount, double factor, int decimals)
{
    // Keeps a zero quantity from reaching the division below. A zero amount also gives an empty
    // text.
    if (std::fabs(quantity * amount) < kItemTolerance)
        return QString();
    // The price is rounded before it is multiplied, so the big price is the factor times the small
    // price shown beside it.
    const double price = RoundDouble(amount / quantity, decimals);
    if (factor < kMinFactor)
        return DoubleToText(price);
    return DoubleToText(price * factor) + u'/' + DoubleToText(std::fabs(price));
}

// Returns the price of the small unit, not rounded. The part after the slash wins if there is one:
// with factor 12, 30/2.5 gives 2.5, while 30 alone is divided and gives 2.5 as well.
double CCh::ParsePriceInUnits(const QString& text, double factor)
{
    QString t = text;
    t.remove(u',');
    if (factor < kMinFactor)
        return TextToDouble(t);
    const int slash = int(t.indexOf(u'/'));
    const QString after = slash < 0 ? QString() : t.mid(slash + 1).trimmed();
    if (!after.isEmpty())
        return TextToDouble(after);
    return TextToDouble((slash < 0 ? t : t.left(slash)).trimmed()) / factor;
}

/*
 * Maintains a coded tree of cash-flow items and the table CashFlowPrg that ties leaf items to
 * accounts, and guards both against changes that would break their structure. The hierarchy lives
 * in the codes themselves: a code that begins with another lies below it, and almost every check
 * here is a prefix test on that rule. A link change enters through SaveItemLink, which checks
 * right and account, takes the write lock, loads items and links, lets CheckLink compare the
 * change with them, and only then deletes and inserts. ValidateLinks runs the same checks over
 * stored links and can offer to clear bad ones. The built-in frame items come from one static
 * array, whose order several methods depend on.
 */
#include "Cshf.h"

#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTransaction.h"

namespace {

// One built-in item. No parent is listed because AddDefaultItem derives it from the code.
struct DefaultItem
{
    const char* code;
    const char* name;
};

// The frame items first, then the standard leaves; the names are stored as written.
const DefaultItem kDefaultItems[] = {
    {"0", "现金和现金等价物"},
    {"1", "现金流量项目"},
    {"11", "经营活动产生的现金流量"},
    {"111", "经营活动产生的现金流入"},
    {"112", "经营活动产生的现金流出"},
    {"12", "投资活动产生的现金流量"},
    {"121", "投资活动产生的现金流入"},
    {"122", "投资活动产生的现金流出"},
    {"13", "筹资活动产生的现金流量"},
    {"131", "筹资活动产生的现金流入"},
    {"132", "筹资活动产生的现金流出"},
    {"1111", "销售商品、提供劳务收到的现金"},
    {"1112", "收到的税费返还"},
    {"1113", "收到的其他与经营流动有关的现金"},
    {"1121", "购买商品、接受劳务支付的现金"},
    {"1122", "支付给职工以及为职工支付的现金"},
    {"1123", "支付的各项税费"},
    {"1124", "支付的其他与经营流动有关的现金"},
    {"1211", "收回投资所收到的现金"},
    {"1212", "取得投资收益所收到的现金"},
    {"1213", "处置固定资、无形资产和其他资产收回的现金净额"},
    {"1214", "处置子公司及其他经营单位收回的现金净额"},
    {"1215", "收到的其他与投资活动有关的现金"},
    {"1221", "购建固定资产、无形资产和其他长期资产所支付的现金"},
    {"1222", "投资支付的现金"},
    {"1223", "取得子公司及其他营业单位支付的现金净额"},
    {"1224", "支付的其他与投资活动有关的现金"},
    {"1311", "吸收投资所收到的现金"},
    {"1312", "取得借款所收到的现金"},
    {"1313", "收到的其他与筹资活动有关的现金"},
    {"1321", "偿还债务所支付的现金"},
    {"1322", "分配股利、利润或偿付利息所支付的现金"},
    {"1323", "支付的其他现筹资活动有关的现金"},
};
// The number of leading rows in kDefaultItems that form the frame. DefaultFrameCodes and
// BuildDefaultCashFlowItems simply take that many rows, so a new frame item must go before the
// first standard leaf and raise this count with it.
constexpr int kFrameCount = 11;

void AddDefaultItem(CKxTabArray& records, const char* code, const char* name)
{
    CCshf item;
    item.CodeValue() = QString::fromUtf8(code);
    item.NameValue() = QString::fromUtf8(name);
    // Each level is one character, so dropping the last one gives the parent: "1121" gets "112",
    // while "0" and "1" get an empty parent and become roots.
    item.ParentValue() = item.CodeValue().left(item.CodeValue().size() - 1);
    records.Add(item);
}

// True when one code equals or contains the other in the tree, in either direction: "1001" and
// "100101" pass, "1001" and "1002" do not. An empty code would pass with anything, so
// LinkKeysOverlap tests for empty codes first.
bool Prefixed(const QString& a, const QString& b)
{
    return a.startsWith(b) || b.startsWith(a);
}

// Empty codes are kept in the list, because the position of an entry decides which of the columns
// P0 to P4 it is compared with or stored in.
QStringList AuxOf(const CVoucherLine& link)
{
    QStringList aux;
    for (const QString& k : link.K)
        aux.append(k);
    return aux;
}

// The result points into `items`, so it must not be used after that array is changed or destroyed.
// Null means that no item has exactly this code.
const CKxTab* FindItem(const CKxTabArray& items, const QString& code)
{
    for (const CKxTab& item : items) {
        if (item.CodeValue() == code)
            return &item;
    }
    return nullptr;
}

// Looks at descendants of any depth, not only direct children: with "11211" in the table, both
// "112" and "1121" have sub-items.
bool HasSubItems(const CKxTabArray& items, const QString& code)
{
    for (const CKxTab& item : items) {
        if (item.CodeValue() != code && item.CodeValue().startsWith(code))
            return true;
    }
    return false;
}

// A negative side is stored as no text. LoadItemLinks reads such a link back with side 0, so the
// side is meaningful only for codes that begin with "1".
QString LinkSideText(int side)
{
    return side < 0 ? QString() : QString::number(side);
}

} // namespace

// ----- The framework's operations ------------------------------------------------------------

CCshf::CCshf()
{
    InitValueArrays();
}

QString CCshf::GetTableName(int) const
{
    return QStringLiteral("CashFlow");
}

QString CCshf::GetCaption(int) const
{
    return QStringLiteral("现金流量项目");
}

int CCshf::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
        return int(HasModuleRight(kCashFlowModule, QStringLiteral("40")));
    case 1:
        // The same right that CheckCashFlowRight demands before a link is changed.
        return int(HasModuleRight(kCashFlowModule, QStringLiteral("41")));
    case 2:
        return 1;
    case 10:
        return kCashFlowModule;
    case 11:
        return 31;
    case 12:
        return 547;
    case 13:
        return 548;
    default:
        return 0;
    }
}

QString CCshf::GetTemplateWord(int variant, const QString& key) const
{
    // CanDelete words its refusal with these keys, so a key renamed here must be renamed there
    // too.
    if (key == QLatin1String("##code@"))
        return QStringLiteral("序号");
    if (key == QLatin1String("##rds@"))
        return QStringLiteral("现金流量项目");
    if (key == QLatin1String("##father@"))
        return QStringLiteral("父项");
    if (key == QLatin1String("##sub@"))
        return QStringLiteral("子项");
    if (key == QLatin1String("##name@"))
        return QStringLiteral("项目名称");
    return CKxTab::GetTemplateWord(variant, key);
}

int CCshf::DeclareTextColumns(QStringList* defs) const
{
    // Without a list only the number of columns is wanted. It must stay equal to the number of
    // definitions appended below.
    if (!defs)
        return 3;
    defs->append(QStringLiteral("KNO 代码 0 20 0 0 60 0"));
    defs->append(QStringLiteral("NA 名称 0 255 0 0 350 1"));
    defs->append(QStringLiteral("FNO 父科目 0 20 0 1 0"));
    return int(defs->size());
}

QString CCshf::GetCodeColumn(QString* widths, int* flags) const
{
    // Five levels of one character each. The standard items use at most four, which leaves one
    // level for items added below a standard leaf, such as "11111" under "1111".
    if (widths)
        *widths = QStringLiteral("1 1 1 1 1");
    if (flags)
        *flags = 5;
    return QStringLiteral("KNO");
}

bool CCshf::BeforeOperation(CKxDatabase* db, int variant, int kind, const CKxTab* old)
{
    if (kind == 2 && IsDefaultItem(CodeValue()))
        return false;
    return CKxTab::BeforeOperation(db, variant, kind, old);
}

bool CCshf::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    auto refuse = [&](const char* text) {
        if (message)
            *message = QString::fromUtf8(text);
        return false;
    };
    // An added item is judged by its parent alone. A changed one is judged by the code it had
    // before, since the new code may already differ from the frame code being protected.
    if (flag == 1) {
        if (!CanAddUnder(ParentValue()))
            return refuse("不能在此位置增加项目！");
    } else if (other && IsDefaultItem(other->CodeValue())) {
        // The two roots "0" and "1" cannot be changed at all. The longer frame items may be
        // renamed but must keep their code, because the prefix tests compare against the fixed
        // frame codes.
        if (other->CodeValue().size() == 1)
            return refuse("不能修改此默认项目！");
        if (other->CodeValue() != CodeValue())
            return refuse("不能修改此默认项目的代码！");
    }
    return true;
}

bool CCshf::CanDelete(CKxDatabase* db, int variant, QString* message)
{
    QString captions;
    const int used = CountCodeUse(db, variant, &captions);
    // A negative count means the use could not be determined, and deletion is then refused as
    // well. The text returned in `captions` is preferred as the reason, with the database error as
    // the fallback.
    if (used < 0) {
        if (message)
            *message = captions.isEmpty() ? db->LastError() : captions;
        return false;
    }
    if (used > 0) {
        if (message)
            *message = ExpandTemplateText(variant, QStringLiteral("该##rds@或其##sub@的##code@已在下列表中被使用，不能删除！\n")
                                                       + captions);
        return false;
    }
    return CKxTab::CanDelete(db, variant, message);
}

bool CCshf::CreateTable(CKxDatabase* db, int variant, const QString& table)
{
    if (!CKxTab::CreateTable(db, variant, table))
        return false;
    // The link table's name is derived here, but the statements that read and write links spell
    // out CashFlowPrg. A change to GetTableName has to be carried into them.
    const QString links = GetTableName(variant) + QStringLiteral("Prg");
    bool read = true;
    const bool exists = db->TableExists(links, &read);
    // `read` separates "the table is missing" from "the question could not be answered"; in the
    // second case nothing is created.
    if (!read)
        return false;
    if (exists)
        return true;
    QString columns = QStringLiteral("KNO Char(20),IDX Char(1),PNO Char(30)");
    for (int i = 0; i < 5; ++i)
        columns += QStringLiteral(",P") + QString::number(i) + QStringLiteral(" Char(30)");
    // Table and index are created in one transaction, and Commit is reached only when both
    // statements succeeded. An existing table returns above without its index being looked at.
    CKxTransaction tx(db);
    return tx.IsActive() && db->Execute(QStringLiteral("Create Table ") + links + u'(' + columns + u')')
           && db->Execute(QStringLiteral("Create Index ") + links + QStringLiteral(" On ") + links + QStringLiteral("(KNO)"))
           && tx.Commit();
}

void CCshf::GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1,
                         int reserved2) const
{
    if (id == 1090) {
        const double amount = m_pAmountRows ? SumAmount(*m_pAmountRows) : 0.0;
        text = QString::number(amount, 'f', 2);
        // A sum such as -0.004 rounds to "-0.00", and an outflow item without matching rows
        // negates a zero sum. Both are shown as plain zero.
        if (text == QLatin1String("-0.00"))
            text = QStringLiteral("0.00");
        return;
    }
    CKxTab::GetValueText(text, db, variant, id, separators, reserved1, reserved2);
}

// ----- Items -----------------------------------------------------------------------------------

const QStringList& CCshf::DefaultFrameCodes()
{
    // Built once, on the first call. Position i here is position i in kDefaultItems, which
    // FindDefaultLeafItem uses to find the name for a code.
    static const QStringList codes = [] {
        QStringList list;
        for (int i = 0; i < kFrameCount; ++i)
            list.append(QString::fromLatin1(kDefaultItems[i].code));
        return list;
    }();
    return codes;
}

int CCshf::BuildDefaultCashFlowItems(CKxTabArray& records)
{
    records.RemoveAll();
    for (int i = 0; i < kFrameCount; ++i)
        AddDefaultItem(records, kDefaultItems[i].code, kDefaultItems[i].name);
    return records.GetSize();
}

int CCshf::BuildStandardCashFlowItems(CKxTabArray& records)
{
    records.RemoveAll();
    for (const DefaultItem& item : kDefaultItems)
        AddDefaultItem(records, item.code, item.name);
    return records.GetSize();
}

bool CCshf::InsertDefaultItems(CKxDatabase* db)
{
    CKxTabArray records;
    BuildStandardCashFlowItems(records);
    // All or nothing: the first failed insert returns before Commit is reached.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (CKxTab& record : records) {
        if (!record.InsertRecord(db, 0))
            return false;
    }
    return tx.Commit();
}

bool CCshf::IsDefaultItem(const QString& code)
{
    return DefaultFrameCodes().contains(code);
}

bool CCshf::CanAddUnder(const QString& parent)
{
    // The frame's inner nodes are closed to additions: under "11" the frame already holds "111",
    // so the answer is false, while "111", "1111" and "0" have no frame item below them and accept
    // children. An empty parent is refused too, since every frame code begins with it, so no new
    // root can be added.
    for (const QString& frame : DefaultFrameCodes()) {
        if (frame != parent && frame.startsWith(parent))
            return false;
    }
    return true;
}

// Rows of sub-items count through the prefix test: a row of "1121" enters "1121", "112", "11" and
// "1". F is a factor of MY, so rows of -300 and -200 under "112" add up to -500 and are returned
// as 500. Codes shorter than three characters are never outflows, so "11" keeps the signed net of
// its inflows and outflows.
double CCshf::SumAmount(const QString& item, const QList<CVoucherLine>& rows)
{
    double sum = 0;
    for (const CVoucherLine& row : rows) {
        if (row.KNO.startsWith(item))
            sum += row.F * row.MY;
    }
    return IsOutflowCode(item) ? -sum : sum;
}

bool CCshf::FindDefaultLeafItem(const QString& code)
{
    const QStringList& frames = DefaultFrameCodes();
    // Walking backwards meets the longer codes of a branch before their ancestors, because the
    // array lists parents first. For "11211" the frame "112" is found before "11" and "1" are
    // tried.
    for (int i = frames.size() - 1; i >= 0; --i) {
        const QString& frame = frames.at(i);
        if (!code.startsWith(frame))
            continue;
        // Only a frame item without frame children can own the code. "113" matches no deeper frame
        // than "11", which has "111" below it, so the result is false and the current values stay
        // untouched.
        for (const QString& other : frames) {
            if (other != frame && other.startsWith(frame))
                return false;
        }
        ClearValues();
        CodeValue() = frame;
        NameValue() = QString::fromUtf8(kDefaultItems[i].name);
        ParentValue() = frame.left(frame.size() - 1);
        return true;
    }
    return false;
}

// ----- Link storage ----------------------------------------------------------------------------

namespace {

// Joins the conditions for the arguments that are given; empty ones do not restrict. `exact`
// chooses between equality and a prefix match, so account "1001" finds "100101" only when `exact`
// is false. With no condition at all the result is empty in every form, which selects the whole
// table.
QString LinkWhere(CKxDatabase* db, bool exact, int side, const QString& account, const QStringList& aux,
                  const QString& item, int form)
{
    auto match = [&](const QString& value) {
        return exact ? QStringLiteral("=") + KxSqlLiteral(value, db) : QStringLiteral(" Like ") + KxLikePrefix(value, db);
    };
    QString where;
    // The side is skipped when the item lies outside the cash-flow branch, because links there
    // carry no meaningful side.
    if (side >= 0 && (item.isEmpty() || CCshf::IsCashFlowItemCode(item)))
        where += QStringLiteral(" And IDX=") + KxSqlLiteral(QString::number(side), db);
    if (!account.isEmpty())
        where += QStringLiteral(" And PNO") + match(account);
    for (int i = 0; i < aux.size() && i < 5; ++i) {
        if (!aux.at(i).isEmpty())
            where += QStringLiteral(" And P") + QString::number(i) + match(aux.at(i));
    }
    if (!item.isEmpty())
        where += QStringLiteral(" And KNO") + match(item);
    if (where.isEmpty())
        return QString();
    if (form == 2)
        return where;
    // Each condition starts with " And ", five characters, so cutting five off the front turns "
    // And IDX='0' And ..." into "IDX='0' And ...".
    const QString bare = where.mid(5);
    return form == 0 ? bare : QStringLiteral(" Where ") + bare;
}

} // namespace

QString CCshf::BuildLinkWhere(CKxDatabase* db, int side, const QString& account, const QStringList& aux,
                              const QString& item, int form)
{
    return LinkWhere(db, false, side, account, aux, item, form);
}

QString CCshf::BuildExactLinkWhere(CKxDatabase* db, int side, const QString& account, const QStringList& aux,
                                   const QString& item, int form)
{
    return LinkWhere(db, true, side, account, aux, item, form);
}

QString CCshf::ExactLinkWhere(CKxDatabase* db, const CVoucherLine& link, int form)
{
    // A link of the cash branch is matched whatever side it was stored with.
    const int side = IsCashFlowItemCode(link.OPNO) ? link.F : -1;
    QString where = BuildExactLinkWhere(db, side, link.KNO, AuxOf(link), link.OPNO, 2);
    // Empty auxiliary codes are part of the key.
    for (int i = 0; i < 5; ++i) {
        // LinkWhere leaves out empty codes, which would let a general link match narrower ones:
        // deleting account 1122 without auxiliary codes would also delete 1122 with a code in P0.
        // Both '' and Null count as empty. As each of the five codes adds a condition here or in
        // LinkWhere, the text never ends up empty.
        if (link.K[i].isEmpty())
            where += QStringLiteral(" And (P") + QString::number(i) + QStringLiteral("='' Or P") + QString::number(i)
                     + QStringLiteral(" Is Null)");
    }
    if (where.isEmpty())
        return QString();
    if (form == 2)
        return where;
    const QString bare = where.mid(5);
    return form == 0 ? bare : QStringLiteral(" Where ") + bare;
}

// Only stores the row; SaveItemLink puts the checks, the lock and the transaction around it.
// Missing auxiliary codes are filled with empty strings so that there are always eight values, in
// the order of the column list.
bool CCshf::InsertItemLinks(CKxDatabase* db, const QString& item, int side, const QString& account,
                            const QStringList& aux)
{
    QVariantList values{item, LinkSideText(side), account};
    for (int i = 0; i < 5; ++i)
        values.append(i < aux.size() ? aux.at(i) : QString());
    return db->Execute(QStringLiteral("Insert Into CashFlowPrg(KNO,IDX,PNO,P0,P1,P2,P3,P4) Values(?,?,?,?,?,?,?,?)"),
                       QString(), BoundValues(values));
}

bool CCshf::InsertItemLink(CKxDatabase* db, const CVoucherLine& link)
{
    return InsertItemLinks(db, link.OPNO, link.F, link.KNO, AuxOf(link));
}

// Removes every row with this key, so duplicates of a link go together.
bool CCshf::DeleteItemLinks(CKxDatabase* db, const CVoucherLine& link)
{
    return db->Execute(QStringLiteral("Delete From CashFlowPrg") + ExactLinkWhere(db, link, 1));
}

int CCshf::LoadItemLinks(CKxDatabase* db, const QString& where, const QString& order, QList<CVoucherLine>& out)
{
    // Emptied before the query, so a caller that gets -1 holds no links from an earlier load.
    out.clear();
    // The columns are fixed-width Char and may come back padded with blanks. Without rtrim the
    // equality and prefix tests on the codes would fail.
    QString sql = QStringLiteral("Select rtrim(KNO),rtrim(IDX),rtrim(PNO)");
    for (int i = 0; i < 5; ++i)
        sql += QStringLiteral(",rtrim(P") + QString::number(i) + u')';
    sql += QStringLiteral(" From CashFlowPrg ") + where + u' '
           + (order.isEmpty() ? QStringLiteral("Order By KNO,PNO,P0,P1,P2,P3,P4,IDX") : order);
    // Three fixed columns plus the five auxiliary codes; the size must follow the select list
    // above.
    QStringList columns[8];
    bool ok = true;
    const int rows = db->QueryStringColumns(sql, QString(), QVariantList(), columns, 8, &ok);
    if (!ok)
        return -1;
    for (int r = 0; r < rows; ++r) {
        CVoucherLine link;
        link.OPNO = columns[0].value(r);
        // An empty side converts to 0, the same as debit. Code that looks at F therefore has to
        // check first that the item begins with "1".
        link.F = columns[1].value(r).trimmed().toInt();
        link.KNO = columns[2].value(r);
        for (int i = 0; i < 5; ++i)
            link.K[i] = columns[3 + i].value(r);
        out.append(link);
    }
    return int(out.size());
}

int CCshf::LoadItemLinksFor(CKxDatabase* db, const QString& item, QList<CVoucherLine>& out)
{
    const QString where = item.isEmpty() ? QString() : QStringLiteral("Where KNO Like ") + KxLikePrefix(item, db);
    return LoadItemLinks(db, where, QString(), out);
}

// ----- Link checks -----------------------------------------------------------------------------

bool LinkKeyWithin(const CVoucherLine& a, const CVoucherLine& b)
{
    return a.MatchesKey(b);
}

bool LinkKeysOverlap(const CVoucherLine& a, const CVoucherLine& b)
{
    // An empty code on either side stands for every value, so only two given codes can separate
    // the links. Account 1122 with K[0] "A" overlaps 1122 without codes, but not 1122 with K[0]
    // "B". One separating position is enough.
    if (!a.KNO.isEmpty() && !b.KNO.isEmpty() && !Prefixed(a.KNO, b.KNO))
        return false;
    for (int i = 0; i < 5; ++i) {
        if (!a.K[i].isEmpty() && !b.K[i].isEmpty() && !Prefixed(a.K[i], b.K[i]))
            return false;
    }
    return true;
}

// The account of a link: a leaf account of the chart; the auxiliary codes that are given
// belong to the account's groups and exist. Codes left empty widen the link to every item.
bool CCshf::CheckLinkAccount(CKxDatabase* db, const CVoucherLine& link, QString* message)
{
    // `message` must not be null here: the refusal below writes to it directly.
    CCwPrj chart(1);
    if (!chart.CheckAccountEntry(db, 1, false, AccountText(link), QString(), message))
        return false;
    const QString unit;
    CCwPrj account(1);
    // An account that still has accounts below it is not a leaf, and a link to it is refused.
    if (account.CountByKey(db, 1, link.KNO, CKxTab::MATCH_DESCENDANTS, &unit, 0) > 0) {
        *message = QStringLiteral("科目“") + link.KNO + QStringLiteral("”非末级科目！");
        return false;
    }
    return true;
}

QString CCshf::AccountText(const CVoucherLine& link)
{
    return CCwPrj::MakeAccountText(link.KNO, AuxOf(link));
}

QString CCshf::DescribeLink(const CVoucherLine& link)
{
    QString text = link.OPNO + QStringLiteral("项目的");
    // The side is named only for cash-flow items; a link of the cash branch has none worth
    // showing.
    if (IsCashFlowItemCode(link.OPNO))
        text += (link.F == 0 ? QStringLiteral("借") : QStringLiteral("贷")) + QStringLiteral("方");
    return text + QStringLiteral("科目") + AccountText(link);
}

// Returns true when the two links can stand side by side. Reasons are appended to `message`, which
// must not be null, so the heading that CheckLink wrote there stays in front of them.
bool CCshf::CheckLinkConflict(const CVoucherLine& existing, const CVoucherLine& link, const CKxTabArray& items,
                              const CVoucherLine* old, QString* message)
{
    // The link being replaced must not block its own successor.
    if (old && existing.IsSameAccount(*old))
        return true;
    const CKxTab* item = FindItem(items, existing.OPNO);
    if (!item) {
        *message += existing.OPNO + QStringLiteral("：扫描已设置项目时，找不到所属现金流量项目！");
        return false;
    }
    // Debit and credit links of cash-flow items are separate sets, so the same account may lead to
    // one item on its debit side and another on its credit side.
    if (IsCashFlowItemCode(existing.OPNO) && IsCashFlowItemCode(link.OPNO) && existing.F != link.F)
        return true;
    if (!LinkKeysOverlap(existing, link))
        return true;
    const QString t = item->GetCodeNameText() + QStringLiteral("\n　　科目：") + AccountText(existing) + u'\n';
    if (existing.OPNO == link.OPNO) {
        *message += t + QStringLiteral("同一项目的科目不能重复、包含、交叉");
        return false;
    }
    // Between the cash branch and the cash-flow items no overlap of any kind is allowed, whatever
    // the sides.
    if (existing.OPNO.startsWith(u'0') || link.OPNO.startsWith(u'0')) {
        *message += t + QStringLiteral("现金科目不能和其他项目科目重复、包含、交叉");
        return false;
    }
    // Two different cash-flow items may share an account area only if one link lies wholly inside
    // the other. 1122 alone and 1122 with K[0] "A" are accepted; 1122 with only K[0] "A" and 1122
    // with only K[1] "B" cross without containing each other and are refused.
    const bool within = LinkKeyWithin(link, existing) || LinkKeyWithin(existing, link);
    if (!within || existing.IsSameAccount(link)) {
        *message += t + QStringLiteral("现金流量项目科目之间可以包含，但不能重复、交叉");
        return false;
    }
    return true;
}

// On success `message` is not empty: it holds the heading with item and account. Callers must go
// by the return value and clear the text before using it for something else.
bool CCshf::CheckLink(const QList<CVoucherLine>& links, const CKxTabArray& items, const CVoucherLine& link,
                      const CVoucherLine* old, QString* message)
{
    QString local;
    QString& msg = message ? *message : local;
    msg.clear();
    if (link.OPNO.isEmpty() && !old) {
        msg = QStringLiteral("无法判断操作方式！");
        return false;
    }
    // For a removal `link` carries no item, so the old link supplies the item and account that are
    // checked and named.
    const CVoucherLine& subject = link.OPNO.isEmpty() ? *old : link;
    const QString code = subject.OPNO;
    const CKxTab* item = FindItem(items, code);
    if (!item) {
        msg = code + QStringLiteral("：找不到所属现金流量项目！");
        return false;
    }
    // Links belong to leaf items only. Once "1121" has a sub-item "11211", a link to "1121" is
    // refused.
    if (HasSubItems(items, code)) {
        msg = code + QStringLiteral("：不是末级现金流量项目！");
        return false;
    }
    CCshf leaf;
    if (!leaf.FindDefaultLeafItem(code)) {
        msg = item->GetCodeNameText() + QStringLiteral("：找不到所属默认的末级现金流量项目！");
        return false;
    }
    // Frame items may have been renamed in the table, so the stored name replaces the built-in one
    // in the message.
    if (const CKxTab* stored = FindItem(items, leaf.CodeValue()))
        leaf.NameValue() = stored->NameValue();
    msg = leaf.GetCodeNameText() + u'\n';
    if (leaf.CodeValue() != code)
        msg += item->GetCodeNameText() + u'\n';
    msg += QStringLiteral("　　科目：") + AccountText(subject) + u'\n';
    // A removal cannot create an overlap, so the comparison with the other links is left out.
    if (!link.OPNO.isEmpty()) {
        for (const CVoucherLine& existing : links) {
            if (!CheckLinkConflict(existing, link, items, old, &msg))
                return false;
        }
    }
    return true;
}

bool CCshf::CheckCashFlowRight(QString* message)
{
    if (HasModuleRight(kCashFlowModule, QStringLiteral("41")))
        return true;
    const QString text = QStringLiteral("你没有现金流量项目的操作权！");
    if (message)
        *message = text;
    else
        KxError(text);
    return false;
}

bool CCshf::SaveItemLink(CKxDatabase* db, const CVoucherLine& link, const CVoucherLine* old, QString* message,
                         bool both)
{
    QString text;
    // Every exit passes through here, so a reason reaches the caller's string or a message box,
    // but not both. With an empty reason no box appears.
    auto finish = [&](bool ok) {
        if (!ok) {
            if (message)
                *message = text;
            else if (!text.isEmpty())
                KxError(text);
        }
        return ok;
    };
    if (!CheckCashFlowRight(&text))
        return finish(false);
    const bool adding = !link.OPNO.isEmpty() && !old;
    const QString operation = (link.OPNO.isEmpty() ? QStringLiteral("删除") : old ? QStringLiteral("修改")
                                                                                   : QStringLiteral("增加"))
                              + QStringLiteral("现金流量项目科目");
    if (link.OPNO.isEmpty() && !old) {
        text = QStringLiteral("无法判断操作方式！");
        return finish(false);
    }
    // The accounts are checked before the lock is taken: they read nothing the lock guards.
    if (!link.OPNO.isEmpty()) {
        if (link.KNO.isEmpty()) {
            text = QStringLiteral("科目不能为空！");
            return finish(false);
        }
        if (!CheckLinkAccount(db, link, &text))
            return finish(false);
    }
    // The lock comes before the links are read, so the links that the conflict check sees are
    // still the stored ones when the change is written.
    if (!db->LockExclusiveWrite(QStringLiteral("CashFlowPrg"), operation)) {
        text.clear();
        return finish(false);
    }
    QStringList notes;
    bool ok = false;
    {
        // The enclosing block ends the transaction before the lock is released below; the order
        // must stay that way, or another writer could start while this change is still open.
        CKxTransaction tx(db);
        CKxTabArray items;
        QList<CVoucherLine> links;
        ok = tx.IsActive();
        if (ok) {
            CCshf table;
            ok = table.SelectRecords(db, 0, QString(), QString(), &items) >= 0 && LoadItemLinks(db, QString(), QString(), links) >= 0;
            if (!ok)
                text = db->LastError();
        }
        QList<CVoucherLine> news{link};
        // An addition for both sides becomes two links, F 0 and F 1, inside the one transaction,
        // so either both are stored or neither. In the other cases the link is used with the side
        // it came with.
        if (both && adding && IsCashFlowItemCode(link.OPNO)) {
            news.first().F = 0;
            news.append(link);
            news.last().F = 1;
        }
        for (int i = 0; ok && i < news.size(); ++i) {
            const CVoucherLine& n = news.at(i);
            const CVoucherLine* o = i == 0 ? old : nullptr;
            ok = CheckLink(links, items, n, o, &text);
            if (!ok)
                break;
            // CheckLink leaves its heading in `text` even when it accepts the link; it must not be
            // taken for a failure reason later.
            text.clear();
            if (o) {
                // The old row goes before the new one is inserted. In the other order, a change
                // that keeps the same key would delete the row it had just written.
                ok = DeleteItemLinks(db, *o);
                if (ok) {
                    // The list in memory follows the table, so that a further link in this loop is
                    // checked against the state it will really join.
                    for (int k = 0; k < links.size(); ++k) {
                        if (links.at(k).IsSameAccount(*o) && links.at(k).OPNO == o->OPNO && links.at(k).F == o->F) {
                            links.removeAt(k);
                            break;
                        }
                    }
                }
            }
            if (ok && !n.OPNO.isEmpty())
                ok = InsertItemLink(db, n);
            if (!ok) {
                text = db->LastError();
                break;
            }
            if (!n.OPNO.isEmpty())
                links.append(n);
            if (!n.OPNO.isEmpty() && o)
                notes.append(operation + QStringLiteral("：") + DescribeLink(n) + QStringLiteral("～") + DescribeLink(*o));
            else
                notes.append(operation + QStringLiteral("：") + DescribeLink(n.OPNO.isEmpty() ? *o : n));
        }
        if (ok) {
            ok = tx.Commit();
            if (!ok)
                text = db->LastError();
        }
    }
    db->UnlockExclusiveWrite();
    // Notes are collected during the loop but logged only after the commit, so a change that was
    // rolled back leaves no log entry.
    if (ok) {
        for (const QString& note : notes)
            CKxLogTask(kCashFlowModule, kCashFlowLogOperation, note);
    }
    return finish(ok);
}

bool CCshf::CheckLinkTable(CKxDatabase* db, QString* message)
{
    CKxTabArray items;
    QList<CVoucherLine> links;
    CCshf table;
    if (table.SelectRecords(db, 0, QString(), QString(), &items) < 0 || LoadItemLinks(db, QString(), QString(), links) < 0) {
        const QString text = db->LastError();
        if (message)
            *message = text;
        else
            KxError(text);
        return false;
    }
    return ValidateLinks(db, items, links, message);
}

// Works in two passes: first each link by itself, then each against the others. With `message`
// given it only reports; without it, a finding of the first pass can be cleared after a question.
bool CCshf::ValidateLinks(CKxDatabase* db, const CKxTabArray& items, const QList<CVoucherLine>& links,
                          QString* message)
{
    QString finding;
    QString condition;
    // The tests build on each other, from an empty item up to the account, and stop at the first
    // finding. Apart from the last two cases below the default leaf test, the order also ensures
    // that an item exists before its place in the tree is judged.
    for (const CVoucherLine& link : links) {
        CCshf leaf;
        QString reason;
        if (link.OPNO.isEmpty()) {
            finding = QStringLiteral("存在空项目的科目！");
            condition = QStringLiteral("KNO=''");
        } else if (!FindItem(items, link.OPNO)) {
            finding = QStringLiteral("存在找不到所属现金流量项目的科目！");
            condition = QStringLiteral("KNO Not In (Select KNO From CashFlow)");
        } else if (HasSubItems(items, link.OPNO)) {
            finding = QStringLiteral("存在不是末级现金流量项目的科目！");
            // The SQL counterpart of HasSubItems: it selects the links whose item has a longer
            // code below it. Like most conditions here it covers all rows with this kind of fault,
            // not just the link that revealed it.
            condition = QStringLiteral("0<(Select Count(*) From CashFlow Where KNO<>CashFlowPrg.KNO"
                                       " And KNO Like rtrim(CashFlowPrg.KNO)+'\a*\b')");
        } else if (!leaf.FindDefaultLeafItem(link.OPNO)) {
            finding = QStringLiteral("存在找不到所属默认的末级现金流量项目的科目！");
            condition = QStringLiteral("KNO=") + KxSqlLiteral(link.OPNO, db);
        } else if (link.KNO.isEmpty()) {
            finding = QStringLiteral("存在空科目！");
            condition = QStringLiteral("PNO=''");
        } else if (!CheckLinkAccount(db, link, &reason)) {
            finding = reason;
            // Form 0, because the delete statement below supplies its own "Where". Only this one
            // link is covered, since the reason belongs to its account.
            condition = ExactLinkWhere(db, link, 0);
        }
        if (!finding.isEmpty())
            break;
    }
    if (!finding.isEmpty()) {
        if (message) {
            *message = finding;
            return false;
        }
        // The right is asked for only after the user agrees to clear, so reporting a finding needs
        // no right of its own.
        if (KxAskYesNoCancel(finding + QStringLiteral("\n要清除吗？")) == IDYES && CheckCashFlowRight()) {
            if (db->LockExclusiveWrite(QStringLiteral("CashFlowPrg"), QStringLiteral("清除现金流量项目科目"))) {
                bool done = false;
                {
                    CKxTransaction tx(db);
                    done = tx.IsActive() && db->Execute(QStringLiteral("Delete From CashFlowPrg Where ") + condition)
                           && tx.Commit();
                }
                db->UnlockExclusiveWrite();
                if (done)
                    CKxLogTask(kCashFlowModule, kCashFlowLogOperation,
                               QStringLiteral("清除现金流量项目科目：") + finding);
                else
                    KxError(db->LastError());
            }
        }
        // False even after a successful clearing, because the remaining links have not been
        // checked; the caller has to run the check again.
        return false;
    }
    for (const CVoucherLine& link : links) {
        QString text;
        // Each link is passed as its own `old`, otherwise it would be found in `links` and
        // reported as a duplicate of itself. `text` is local because CheckLink fills it for
        // accepted links too.
        if (!CheckLink(links, items, link, &link, &text)) {
            if (message)
                *message = text;
            else
                KxError(text);
            return false;
        }
    }
    return true;
}

/*
 * Keeps the accounts of the two ledger charts (books 1 and 2) and of the auxiliary chart (book
 * -1), whose parentless records are the groups an account may keep. An account's settings live in
 * two texts that the methods share: LB holds one digit per property position and CK one group
 * digit for each of five auxiliary positions. On a save, BeforeSave fills in what follows from the
 * parent and the groups and CheckBeforeModify refuses what does not fit. AfterInsert, AfterModify
 * and OnCodeChanged then carry the change to the parent, the sub-accounts, the other charts and
 * the ledger lines. Import runs through SetColumnText, SetImportedValues and ImportRows, while the
 * chart queries and CLeafAccountCache answer whether a code is a usable leaf.
 */
#include "CwPrj.h"

#include "KxContext.h"
#include "KxDataType.h"
#include "KxTransaction.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxGbk.h"
#include "KxUnitServices.h"
#include "LedgerSeams.h"
#include "Wbt.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// One selectable value of a property: the number stored in LB and its caption. The number is
// independent of the entry's place in its list.
struct Choice
{
    int value;
    const char16_t* text;
};

// The lists are built once, on first use, and their order is the order in which choices are
// offered. A position without a list gets the empty one, so PropertyText answers an empty text for
// it whatever the value.
const QList<Choice>& Choices(int position)
{
    static const QList<Choice> interfaces{{0, u"普通"},     {1, u"存货成本"},     {2, u"固定资产"},
                                          {3, u"累计折旧"}, {4, u"应付客户"},     {5, u"应收客户"},
                                          {6, u"储蓄存款本金"}, {7, u"应付息红"}, {8, u"贷款本金"}};
    static const QList<Choice> categories{{0, u"资产"}, {1, u"负债"},     {2, u"共同"},
                                          {3, u"所有者权益"}, {4, u"成本"}, {5, u"损益"},
                                          {6, u"净资产"}, {7, u"收入"},     {8, u"支出"}};
    static const QList<Choice> current{{0, u"普通"}, {2, u"往来"}};
    // Roles run past 9, so a role takes two digits of LB (see GetProperty). The list is not sorted
    // by number: 22 and 23 stand at the end, so a list position must not be taken for a role
    // number.
    static const QList<Choice> roles{
        {0, u"普通"},           {1, u"存货销售成本"},   {2, u"存货销售收入"},   {3, u"存货进项税"},
        {4, u"存货销项税"},     {5, u"存货销价库存"},   {6, u"存货进销差价"},   {7, u"物料消耗"},
        {8, u"现金"},           {9, u"费用"},           {10, u"存货用途"},      {11, u"固定资产清理"},
        {20, u"应付存货内部结算款"}, {30, u"应收存货内部结算款"}, {40, u"存货损溢"}, {50, u"产品原材料成本"},
        {51, u"完工产品成本"},  {60, u"内部调拨差价"},  {70, u"息红费用"},      {71, u"储蓄存款本金"},
        {72, u"应付息红"},      {80, u"贷款利息收入"},  {81, u"贷款滞纳金收入"}, {82, u"贷款坏账损失"},
        {83, u"贷款本金"},      {22, u"应付工资"},      {23, u"从工资中代扣的其它项目"}};
    static const QList<Choice> pages{{0, u"金额式"}, {1, u"数量式"}, {2, u"数量金额式"}, {3, u"外币式"},
                                     {4, u"复币式"}, {5, u"数量复币式"}, {6, u"多栏式"}};
    static const QList<Choice> none;
    switch (position) {
    case CCwPrj::P_INTERFACE:
        return interfaces;
    case CCwPrj::P_CATEGORY:
        return categories;
    case CCwPrj::P_CURRENT:
        return current;
    case CCwPrj::P_ROLE:
        return roles;
    case CCwPrj::P_PAGE:
        return pages;
    default:
        return none;
    }
}

QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The group digits of a CK text, blanks removed.
QString GroupDigits(const QString& ck)
{
    QString digits;
    for (QChar c : ck) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

// Compares the groups as sets, looking both ways and ignoring their positions: "12" and "2 1" are
// equal, "12" and "123" are not. AfterModify and CheckBeforeModify use it to tell a mere change of
// places from a change of groups.
bool SameGroupSet(const QString& a, const QString& b)
{
    const QString da = GroupDigits(a);
    const QString dbs = GroupDigits(b);
    for (QChar c : da) {
        if (!dbs.contains(c))
            return false;
    }
    for (QChar c : dbs) {
        if (!da.contains(c))
            return false;
    }
    return true;
}

QString ChartTable(int book)
{
    return CCwPrj().GetTableName(book);
}

} // namespace

namespace {

// The mark of a chart given its code-only indexes (group kCodeIndexMark, number = the book).
constexpr int kCodeIndexMark = 2713;

} // namespace

// Gives the chart of `book` and the auxiliary chart their code-only indexes once per data file,
// and remembers that by a mark row for the book. Returns TRUE at once when the mark is there. On
// failure the reason is the database's last error.
bool CCwPrj::EnsureCodeOnlyIndexes(CKxDatabase* db, int book, QString* message)
{
    const auto fail = [&]() {
        if (message)
            *message = db->LastError();
        return false;
    };
    CSysCsParam mark(db);
    if (!mark.EnsureTable())
        return fail();
    // Anything but a found mark goes on to the work below.
    if (mark.Load(kCodeIndexMark, book) > 0)
        return true;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return fail();
    // Both the book's own chart and the auxiliary chart are handled under one book's mark, so the
    // auxiliary chart is visited again when the other book is marked.
    for (const int variant : {book, -1}) {
        CCwPrj chart(variant);
        bool ok = true;
        const bool exists = db->TableExists(chart.GetTableName(variant), &ok);
        // A table that could not be looked up is a failure. Taken for a missing table, it would be
        // skipped and the mark would still be written.
        if (!ok)
            return fail();
        // A table made later gets the indexes with it.
        if (exists && !chart.CreateCodeOnlyIndexes(db, variant, true))
            return fail();
    }
    // The mark is inserted in the transaction that made the indexes, so it cannot be committed
    // without them.
    mark.Set(kCodeIndexMark, book, QStringLiteral("科目代码索引"), QStringLiteral("1"));
    if (!mark.Insert(128, false) || !tx.Commit())
        return fail();
    return true;
}

// Sets up the value arrays from the column declarations. The records made by the other
// constructors here start as copies of Blank() in place of repeating this set-up.
CCwPrj::CCwPrj(LayoutMaker)
{
    InitValueArrays();
}

const CCwPrj& CCwPrj::Blank()
{
    // Never destroyed: records may be made while the program ends.
    static const CCwPrj* const blank = new CCwPrj(LayoutMaker{});
    return *blank;
}

CCwPrj::CCwPrj(int book) : CKxTab(Blank()), m_nBook(book) {}

// Books 1 and 2 are their own module. The auxiliary chart has none, so the module that does the
// shared work answers for it, and its rights decide in GetOption.
int CCwPrj::GetModule() const
{
    return m_nBook > 0 ? m_nBook : SharedLedgerModule();
}

// Takes over the values alone. The book number is not among them, so the book has to be passed to
// the methods that need it.
CCwPrj::CCwPrj(const CKxTab& other) : CKxTab(Blank())
{
    CopyValuesFrom(other);
}

// ===== Property digits and groups ==============================================================

int CCwPrj::GetProperty(int position) const
{
    // A digit that is missing or is no digit reads as 0, so a short or empty LB is a record with
    // every property at its first value. Interface and role take a second digit from a place of
    // their own: role 83 is '3' at P_ROLE and '8' at P_ROLE_TENS.
    const QString& lb = Text(kProperties);
    const auto digit = [&](int p) {
        if (p < 0 || p >= lb.size() || !lb[p].isDigit())
            return 0;
        return lb[p].digitValue();
    };
    // Positions past the end share the last one, while negative positions read as 0.
    if (position > 19)
        position = 19;
    if (position < 0)
        return 0;
    int value = digit(position);
    if (position == P_INTERFACE)
        value += 10 * digit(P_INTERFACE_TENS);
    else if (position == P_ROLE)
        value += 10 * digit(P_ROLE_TENS);
    return value;
}

// Writes a property and returns 1, or returns 0 and leaves LB as it was when the position or value
// does not fit. Interface and role accept 0 to 99, the other positions a single digit.
int CCwPrj::SetProperty(int position, int value)
{
    if (position < 0 || position > 19 || value < 0 || value > 99)
        return 0;
    if (position != P_INTERFACE && position != P_ROLE && value > 9)
        return 0;
    QString& lb = Text(kProperties);
    // Fills a short text with '0' up to the position first, so that the digit lands in its place:
    // writing 1 at position 3 of "05" gives "0501".
    const auto put = [&](int p, int d) {
        while (lb.size() <= p)
            lb += u'0';
        lb[p] = QChar(u'0' + d);
    };
    // The tens digit is written even when it is 0. Otherwise changing role 83 to 3 would leave the
    // old 8 behind and still read as 83.
    if (position == P_INTERFACE)
        put(P_INTERFACE_TENS, value / 10);
    else if (position == P_ROLE)
        put(P_ROLE_TENS, value / 10);
    put(position, value % 10);
    return 1;
}

// Answers -1 for a position that is blank or beyond the text. Group 0 is a valid group, so callers
// have to test for >= 0 and not for a non-zero value.
int CCwPrj::GetAuxGroup(int position) const
{
    if (position > 4)
        position = 4;
    const QString& ck = Text(kGroups);
    if (position < 0 || position >= ck.size() || !ck[position].isDigit())
        return -1;
    return ck[position].digitValue();
}

// Puts a group at a position, or blanks it when `group` is outside 0 to 9. The fifth position (4)
// takes group 9 or -1 and nothing else, and group 9 is refused at the other four. Returns 0 with
// CK unchanged when refused.
int CCwPrj::SetAuxGroup(int position, int group)
{
    if (position < 0 || position > 4)
        return 0;
    if (group == 9 && position != 4)
        return 0;
    if (position == 4 && group != 9 && group != -1)
        return 0;
    QString& ck = Text(kGroups);
    // Blanks keep the earlier positions empty: group 3 at position 2 of an empty CK gives two
    // blanks and then "3".
    while (ck.size() <= position)
        ck += u' ';
    ck[position] = group >= 0 && group <= 9 ? QChar(u'0' + group) : QChar(u' ');
    return 1;
}

// Positions may be left blank between groups, so the count says nothing about where the last group
// stands.
int CCwPrj::GetAuxGroupCount() const
{
    int n = 0;
    for (int p = 0; p < 5; ++p) {
        if (GetAuxGroup(p) >= 0)
            ++n;
    }
    return n;
}

int CCwPrj::FindAuxGroup(int group) const
{
    // Blank positions read as -1, so without this test a search for -1 would find the first blank
    // one.
    if (group < 0)
        return -1;
    for (int p = 0; p < 5; ++p) {
        if (GetAuxGroup(p) == group)
            return p;
    }
    return -1;
}

int CCwPrj::GetFirstAuxPosition() const
{
    for (int p = 0; p < 5; ++p) {
        if (GetAuxGroup(p) >= 0)
            return p;
    }
    return -1;
}

// Compares position by position, so "12" and "21" differ here although SameGroupSet calls them
// equal.
bool CCwPrj::SameAuxGroups(const CCwPrj& other) const
{
    for (int p = 0; p < 5; ++p) {
        if (GetAuxGroup(p) != other.GetAuxGroup(p))
            return false;
    }
    return true;
}

// One-sided: each group of this record must stand at the same position in `other`, which may keep
// more groups in the positions blank here.
bool CCwPrj::AuxGroupsKeptBy(const CCwPrj& other) const
{
    for (int p = 0; p < 5; ++p) {
        if (GetAuxGroup(p) >= 0 && other.GetAuxGroup(p) != GetAuxGroup(p))
            return false;
    }
    return true;
}

// Blank positions read alike as -1, so they are left out of the comparison.
bool CCwPrj::HasNoDuplicateGroups() const
{
    for (int p = 0; p < 5; ++p) {
        for (int q = p + 1; q < 5; ++q) {
            if (GetAuxGroup(p) >= 0 && GetAuxGroup(p) == GetAuxGroup(q))
                return false;
        }
    }
    return true;
}

// With `all` the blanks of `other` are copied too and empty this record's positions. Without it,
// just the positions `other` fills are overwritten and the record's further groups stay. The rule
// of SetAuxGroup about group 9 holds here as well.
void CCwPrj::CopyAuxGroupsFrom(const CCwPrj& other, bool all)
{
    for (int p = 0; p < 5; ++p) {
        if (all || other.GetAuxGroup(p) >= 0)
            SetAuxGroup(p, other.GetAuxGroup(p));
    }
}

// Lists the values and captions that a property may take in a book and returns their number.
// Either list may be null. The two lists run in step, which PropertyText relies on when it finds a
// value in one and reads the caption from the other.
int CCwPrj::GetPropertyChoices(int book, int position, QList<int>* values, QStringList* texts)
{
    if (values)
        values->clear();
    if (texts)
        texts->clear();
    int n = 0;
    for (const Choice& c : Choices(position)) {
        // The auxiliary chart has no data interface, current accounts or roles of its own.
        if (book == -1 && c.value != 0
            && (position == P_INTERFACE || position == P_CURRENT || position == P_ROLE))
            continue;
        if (values)
            values->append(c.value);
        if (texts)
            texts->append(Q(c.text));
        ++n;
    }
    return n;
}

// An empty answer means that the value is no valid choice in this book. BeforeSave and
// SetColumnText use it as their test of a value.
QString CCwPrj::PropertyText(int book, int position, int value)
{
    QList<int> values;
    QStringList texts;
    GetPropertyChoices(book, position, &values, &texts);
    const int i = int(values.indexOf(value));
    return i < 0 ? QString() : texts[i];
}

// A negative `value` stands for the record's own one.
QString CCwPrj::GetPropertyText(int book, int position, int value) const
{
    return PropertyText(book, position, value < 0 ? GetProperty(position) : value);
}

// Returns the place in the list, not the stored value, and 0 for an unknown text. For categories
// both are the same (收入 is seventh after the first and is stored as 7). For P_CURRENT they differ:
// 往来 is at place 1 and stored as 2.
int CCwPrj::FindPropertyChoice(int book, int position, const QString& text)
{
    QStringList texts;
    GetPropertyChoices(book, position, nullptr, &texts);
    const int i = int(texts.indexOf(text));
    return i < 0 ? 0 : i;
}

// Joins the code and five auxiliary codes by backslashes and trims the empty tail. Blank positions
// before a filled one keep their separator, so 1001 with an empty first and "0102" as second
// auxiliary code becomes 1001\\0102, and SplitAccountText finds each code at its position again.
QString CCwPrj::MakeAccountText(const QString& code, const QStringList& aux)
{
    QString text = code;
    for (int i = 0; i < 5; ++i)
        text += u'\\' + aux.value(i);
    return TrimTrailingChars(text, QStringLiteral("/\\"));
}

// The reverse of MakeAccountText. `aux` gets exactly five entries, empty ones for missing fields,
// so callers may index it by position. Fields after the fifth are dropped, and either output may
// be null.
void CCwPrj::SplitAccountText(const QString& text, QString* code, QStringList* aux)
{
    const QStringList fields = text.split(u'\\');
    const QString blanks = QStringLiteral(" \t\r\n");
    if (code)
        *code = TrimChars(fields.value(0), blanks);
    if (aux) {
        aux->clear();
        for (int i = 1; i <= 5; ++i)
            aux->append(TrimChars(fields.value(i), blanks));
    }
}

// ===== Table description =======================================================================

QString CCwPrj::GetTableName(int book) const
{
    // Book 1 gives CWPRG10, book 2 gives CWPRG20 and the auxiliary chart CWPRG11. The name depends
    // on the argument alone and not on the record's own book.
    if (book >= 0)
        return (QStringLiteral("CWPRG") + QString::number(book) + u'0');
    return book == -1 ? QStringLiteral("CWPRG11") : QStringLiteral("CWPRG21");
}

QString CCwPrj::GetCaption(int book) const
{
    if (book == 1)
        return QStringLiteral("总账科目");
    return book == -1 ? QStringLiteral("辅助科目") : QStringLiteral("单式账科目");
}

int CCwPrj::GetOption(QObject*, int question) const
{
    // Questions 0, 1 and 2 are answered from the rights "01", "02" and "03" of the module that
    // GetModule names.
    switch (question) {
    case 0:
        return HasModuleRight(GetModule(), QStringLiteral("01")) ? 1 : 0;
    case 1:
        return HasModuleRight(GetModule(), QStringLiteral("02")) ? 1 : 0;
    case 2:
        return HasModuleRight(GetModule(), QStringLiteral("03")) ? 1 : 0;
    case 10:
        return GetModule();
    case 12:
        return 520;
    case 13:
        return 318;
    default:
        return 0;
    }
}

QString CCwPrj::GetTemplateWord(int, const QString& key) const
{
    return TemplateWordOf(key, {u"代码", u"科目", u"父目", u"子目", u"科目名称", u"个", u"账务资料"});
}

int CCwPrj::DeclareIntColumns(QStringList* defs) const
{
    // Without a list the caller asks just for the number of columns, so this constant has to
    // follow any change in the declarations below. DeclareTextColumns does the same with its 10.
    if (!defs)
        return 1;
    defs->append(QStringLiteral("F 余额方向 0 0 0 1 40 2 CENTER"));
    return int(defs->size());
}

int CCwPrj::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 10;
    defs->append(QStringLiteral("KNO 科目代码 0 30 0 0 100 0 LEFT"));
    defs->append(QStringLiteral("FNO 父科目 0 30 0 0 0 0 LEFT"));
    defs->append(QStringLiteral("NA 科目名称 0 60 0 0 180 1 LEFT"));
    // Twenty characters, one for each property position from 0 to 19 that SetProperty accepts.
    defs->append(QStringLiteral("LB 类别及属性 0 20 0 0 100 3 LEFT"));
    defs->append(QStringLiteral("NU 数量单位 0 10 0 1 80 4 LEFT"));
    defs->append(QStringLiteral("WB 外币币种 0 4 0 1 80 5 LEFT"));
    defs->append(QStringLiteral("HNO 在汇总账套中对应的科目 0 30 0 0 100 6 LEFT"));
    // Five characters, one for each auxiliary position. A blank is a position without a group, so
    // the leading blanks carry meaning.
    defs->append(QStringLiteral("CK 辅助核算模式 0 5 0 0 100 7 LEFT"));
    defs->append(QStringLiteral("ADR 地址 0 255 0 0 100 10 LEFT"));
    defs->append(QStringLiteral("NT 备注 0 255 0 0 100 11 LEFT"));
    return int(defs->size());
}

QString CCwPrj::GetCodeColumn(QString* widths, int* flags) const
{
    // The default level widths: four characters for the first level and two for each further one,
    // so 10010203 stands below 100102, which stands below 1001.
    if (widths)
        *widths = QStringLiteral("4 2 2 2 2");
    if (flags)
        *flags = CODE_LEVELS;
    return QStringLiteral("KNO");
}

int CCwPrj::GetReferenceAction(int, const QString& table) const
{
    if (table.compare(QStringLiteral("SysCsTab"), Qt::CaseInsensitive) == 0
        || table.compare(QStringLiteral("CashFlowPrg"), Qt::CaseInsensitive) == 0
        || table.startsWith(QStringLiteral("BookCard"), Qt::CaseInsensitive))
        return 3;
    return 2;
}

bool CCwPrj::PropagatesInto(int, const QString& table) const
{
    // SysCsTab gets the same answer as these tables from GetReferenceAction, but it is not
    // excluded here.
    return table.compare(QStringLiteral("CashFlowPrg"), Qt::CaseInsensitive) != 0
        && !table.startsWith(QStringLiteral("BookCard"), Qt::CaseInsensitive);
}

// ===== Helpers of the rules =====================================================================

namespace {

// Sets the reason and returns FALSE, so that a check can refuse in a single return statement.
// `message` may be null.
bool Refuse(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

// The parent account of `record` in its unit scope; FALSE when there is none.
bool LoadParentOf(CKxDatabase* db, int book, const CCwPrj& record, CCwPrj& parent)
{
    if (record.ParentValue().isEmpty())
        return false;
    parent.ClearValues();
    parent.CodeValue() = record.ParentValue();
    const QString unit = record.UnitValue();
    return parent.SelectWhere(db, book, nullptr, false, CKxTab::MATCH_KEY, &unit, 0) > 0;
}

} // namespace

int CCwPrj::LoadGroupRecords(CKxDatabase* db, CKxTabArray* records)
{
    CCwPrj groups(-1);
    // The groups are the records without a parent.
    return groups.SelectRecords(db, -1, QStringLiteral("Where FNO=''"), QStringLiteral("Order By KNO"), records);
}

// Looks up each kept group among the loaded group records and refuses when one is not defined.
// `quantity` and `foreign` must not be null. They tell whether at least one of the kept groups has
// that mark, and they are complete only when the answer is TRUE.
bool CCwPrj::CheckGroupsDefined(const CKxTabArray& groups, QString* message, bool* quantity, bool* foreign) const
{
    *quantity = false;
    *foreign = false;
    for (int p = 0; p < 5; ++p) {
        const int g = GetAuxGroup(p);
        if (g < 0)
            continue;
        const CCwPrj* found = nullptr;
        for (const CKxTab& r : groups) {
            // The cast needs `groups` to hold CCwPrj records, as LoadGroupRecords fills it.
            if (r.CodeValue() == QString::number(g))
                found = static_cast<const CCwPrj*>(&r);
        }
        if (!found)
            return Refuse(message, FormatString("第%d个辅助核算项“%d”未被设置！", p + 1, g));
        *quantity = *quantity || found->HasQuantity();
        *foreign = *foreign || found->HasForeign();
    }
    return true;
}

QString CCwPrj::DescendantsWhere(CKxDatabase* db, int join) const
{
    const QString unit = UnitValue();
    return BuildWhere(join, false, MATCH_DESCENDANTS, &unit, 1, db);
}

// When the read fails, `ok` is FALSE and the number says nothing, so the callers test `ok` before
// they treat 0 as a leaf.
int CCwPrj::CountSubAccounts(CKxDatabase* db, int book, bool* ok) const
{
    const QString sql = QStringLiteral("Select Count(*) From ") + GetTableName(book) + u' ' + DescendantsWhere(db);
    return db->QueryInt(sql, QString(), QVariantList(), ok);
}

// ===== Completion and checks before a save =====================================================

bool CCwPrj::BeforeSave(CKxDatabase* db, int book, int flag, const CKxTab* oldTab, QString* message)
{
    if (!CKxTab::BeforeSave(db, book, flag, oldTab, message))
        return false;
    // Without an old record there is nothing to compare with, so the save counts as an insertion
    // whatever the flag says.
    const bool adding = flag == 1 || !oldTab;
    CCwPrj old(book);
    if (oldTab) {
        old.CopyValuesFrom(*oldTab);
        // Stored values that the lists do not offer for this book count as 0. Otherwise the
        // comparisons below would refuse a change because of a property that has no meaning in
        // this book.
        for (int p : {P_INTERFACE, P_CATEGORY, P_ROLE, P_PAGE}) {
            if (old.GetPropertyText(book, p).isEmpty())
                old.SetProperty(p, 0);
        }
    }
    int subAccounts = 0;
    if (!adding) {
        bool ok = true;
        // Counted under the old record's code. The code itself may be changing with this save, and
        // the sub-accounts still stand under the old one.
        subAccounts = old.CountSubAccounts(db, book, &ok);
        if (!ok)
            return Refuse(message, db->LastError());
    }

    if (book == -1) {
        // Group 9 is the group of departments and units. Its code may not change while it has
        // members and rows of YsBank name a department.
        if (!adding && subAccounts > 0 && old.ParentValue().isEmpty() && old.CodeValue() == QStringLiteral("9")
            && CodeValue() != QStringLiteral("9") && db->TableExists(QStringLiteral("YsBank"))) {
            bool ok = true;
            const int withDepartment =
                db->CountRecords(QStringLiteral("YsBank"), QString(), QStringLiteral("Where DNO<>''"), &ok);
            if (!ok)
                return Refuse(message, db->LastError());
            if (withDepartment > 0)
                return Refuse(message, QStringLiteral("部门单位组的组码“9”不能被修改！"));
        }
        // An address is kept just for a record without sub-accounts below group 9. On a server it
        // is brought to four digits, so 7 becomes "0007". For other records of the chart it is
        // cleared.
        if (subAccounts == 0 && ParentValue().startsWith(u'9')) {
            if (db->IsServer() && !Text(kAddress).isEmpty())
                Text(kAddress) = ZeroPadInt(TextToInt(Text(kAddress)), 4);
        } else {
            Text(kAddress).clear();
        }
    } else {
        Text(kAddress).clear();
    }

    // A direction other than 1 and -1 becomes debit.
    if (Direction() != 1 && Direction() != -1)
        Direction() = 1;

    CCwPrj parent(book);
    const bool hasParent = !ParentValue().isEmpty();
    if (hasParent && !LoadParentOf(db, book, *this, parent))
        return Refuse(message, FormatString("父目“%s”不存在！", ParentValue()));
    // The class follows the parent, and it has to be settled before the direction of an imported
    // row is derived from it just below.
    if (book == 1 && hasParent)
        SetProperty(P_CATEGORY, parent.GetProperty(P_CATEGORY));
    // An imported row without a direction: its class, now that the class is known.
    if (m_bDirectionFromClass && adding)
        Direction() = DirectionOfCategory(GetProperty(P_CATEGORY), CodeValue());
    // The request holds for one save. Left set, it would replace the direction again if the same
    // record were inserted later.
    m_bDirectionFromClass = false;

    if (book == -1) {
        Text(kGroups).clear();
    } else {
        // An empty caption means that the digit is not in the list. Categories go from 0 to 8, so
        // a 9 is refused here.
        if (book == 1 && GetPropertyText(book, P_CATEGORY).isEmpty())
            return Refuse(message, FormatString("没有序数为“%d”的科目类别！", GetProperty(P_CATEGORY)));
        if (GetPropertyText(book, P_PAGE).isEmpty())
            return Refuse(message, FormatString("没有序数为“%d”的账页格式！", GetProperty(P_PAGE)));
        for (int p = 0; p < 5; ++p) {
            // The parent's groups overwrite the record's own at the same positions. A sub-account
            // may therefore add groups just where the parent is blank: parent "1" and own " 3"
            // give "13".
            if (hasParent && parent.GetAuxGroup(p) >= 0) {
                // Position and group were checked when the parent was saved.
                QString& ck = Text(kGroups);
                while (ck.size() <= p)
                    ck += u' ';
                ck[p] = QChar(u'0' + parent.GetAuxGroup(p));
            }
            if (p == 4 && GetAuxGroup(4) >= 0 && GetAuxGroup(4) != 9)
                return Refuse(message, QStringLiteral("第五个辅助核算项只能是序号为“9”的科目组，即部门单位组！"));
            if (p < 4 && GetAuxGroup(p) == 9)
                return Refuse(message,
                              FormatString("第%d个辅助核算项不能是序号为“9”的科目组，即不能是部门单位组！", p + 1));
        }
        // Tested after the parent's groups went in, because these may repeat a group that the
        // record already has at another position.
        if (!HasNoDuplicateGroups())
            return Refuse(message, QStringLiteral("辅助核算项不能有相同的科目组！"));
        if (GetAuxGroupCount() > 0) {
            CKxTabArray groups;
            LoadGroupRecords(db, &groups);
            bool quantity = false;
            bool foreign = false;
            if (!CheckGroupsDefined(groups, message, &quantity, &foreign))
                return false;
            // With auxiliary groups the marks come from the groups and replace what was set on the
            // account. An account keeping groups 1 and 3, of which only 3 has quantities, gets
            // quantity 1 and foreign 0.
            SetProperty(P_QUANTITY, quantity ? 1 : 0);
            SetProperty(P_FOREIGN, foreign ? 1 : 0);
        } else {
            Text(kSummaryAccount).clear();
        }
    }

    if (hasParent) {
        if (book != -1) {
            // A parent's mark is passed down but its absence is not: a sub-account may have
            // quantities that the parent lacks. An account with groups is left alone, since its
            // marks were just derived from them.
            if (GetAuxGroupCount() == 0) {
                if (parent.HasQuantity())
                    SetProperty(P_QUANTITY, 1);
                if (parent.HasForeign())
                    SetProperty(P_FOREIGN, 1);
            }
            if (parent.GetProperty(P_KEEP_YEARS) != 0)
                SetProperty(P_KEEP_YEARS, 1);
        } else {
            // In the auxiliary chart both marks are taken over exactly, zeros included, so a whole
            // group is kept in one way.
            SetProperty(P_QUANTITY, parent.GetProperty(P_QUANTITY));
            SetProperty(P_FOREIGN, parent.GetProperty(P_FOREIGN));
        }
        // A unit or currency set on the parent replaces the record's own. Where the parent leaves
        // it empty, each sub-account may have its own.
        if (parent.HasQuantity() && !parent.Text(kQuantityUnit).isEmpty())
            Text(kQuantityUnit) = parent.Text(kQuantityUnit);
        if (parent.HasForeign() && !parent.Text(kCurrency).isEmpty())
            Text(kCurrency) = parent.Text(kCurrency);
    }
    // Group 9 and the records below it have neither quantities nor currencies. This comes after
    // the parent's marks were copied so that it has the last word.
    if (book == -1 && CodeValue().startsWith(u'9')) {
        SetProperty(P_QUANTITY, 0);
        SetProperty(P_FOREIGN, 0);
    }
    // Texts without their mark are dropped. This has to wait until the marks have their final
    // values.
    if (!HasQuantity())
        Text(kQuantityUnit).clear();
    if (!HasForeign())
        Text(kCurrency).clear();

    // Interface and role exist in book 1 alone. A sub-account takes its parent's non-zero value, a
    // new account starts at 0 otherwise, and an existing one keeps its own. AfterInsert relies on
    // this when it clears the parent's values: by then the new sub-account has them.
    for (int p : {P_INTERFACE, P_ROLE}) {
        if (book == 1 && hasParent) {
            if (parent.GetProperty(p) != 0)
                SetProperty(p, parent.GetProperty(p));
            else if (adding)
                SetProperty(p, 0);
        } else if (book == 1) {
            if (adding)
                SetProperty(p, 0);
        } else {
            SetProperty(p, 0);
        }
    }

    // An interface excludes quantities, currencies and roles, and the first conflict found gives
    // the reason. One interface cannot be changed directly into another either: going from 2 to 3
    // is refused in one save, while setting it to 0 passes this test.
    const int iface = GetProperty(P_INTERFACE);
    if (iface != 0) {
        QString reason;
        if (HasQuantity())
            reason = QStringLiteral("带数量核算");
        else if (HasForeign())
            reason = QStringLiteral("带外币核算");
        else if (GetProperty(P_ROLE) != 0)
            reason = FormatString("是%s科目", GetPropertyText(book, P_ROLE));
        else if (!adding && old.GetProperty(P_INTERFACE) != 0 && old.GetProperty(P_INTERFACE) != iface)
            reason = FormatString("是%s科目", old.GetPropertyText(book, P_INTERFACE));
        if (!reason.isEmpty())
            return Refuse(message, FormatString("%s科目不能%s！", GetPropertyText(book, P_INTERFACE), reason));
    }
    // As with interfaces, a role may be set from 0 or dropped to 0 but not exchanged for another
    // in one save.
    if (!adding && GetProperty(P_ROLE) != 0 && old.GetProperty(P_ROLE) != 0
        && GetProperty(P_ROLE) != old.GetProperty(P_ROLE))
        return Refuse(message, FormatString("%s科目不能是%s科目！", GetPropertyText(book, P_ROLE),
                                            old.GetPropertyText(book, P_ROLE)));
    // An account with a unit belongs to that unit alone and may not serve as root of current
    // accounts or of additional information.
    if (!UnitValue().isEmpty()) {
        if (GetProperty(P_CURRENT) != 0)
            return Refuse(message, QStringLiteral("往来核算根科目不能是私有的！"));
        if (GetProperty(P_INFO_ROOT) != 0)
            return Refuse(message, QStringLiteral("附加信息根科目不能是私有的！"));
    }

    // The parent's page format is binding unless it is 0 or 6, which leave the choice to the
    // sub-account.
    const int parentPage = hasParent ? parent.GetProperty(P_PAGE) : 0;
    if (parentPage != 0 && parentPage != 6) {
        SetProperty(P_PAGE, parentPage);
    } else {
        const bool keeps = GetAuxGroupCount() > 0;
        // An account with auxiliary groups needs no unit or currency text of its own, the mark is
        // enough. Without groups the text has to be there too.
        const bool quantity = HasQuantity() && (keeps || !Text(kQuantityUnit).isEmpty());
        const bool currency = HasForeign() && (keeps || !Text(kCurrency).isEmpty());
        int page = GetProperty(P_PAGE);
        // Lowers a format to what the account can fill. Format 5 without quantities becomes 4, and
        // without a currency as well it ends at 0; with quantities but no currency it becomes 2.
        // Formats 1 and 2 without quantities are not changed here, CheckBeforeModify refuses them.
        if (page == 5 && !quantity)
            page = 4;
        if (!currency) {
            if (page == 5)
                page = 2;
            else if (page == 3 || page == 4)
                page = 0;
        }
        SetProperty(P_PAGE, page);
    }
    return true;
}

bool CCwPrj::CheckBeforeModify(CKxDatabase* db, int book, const CKxTab& parentTab, bool newRecord, CKxTab* oldTab,
                               QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, book, parentTab, newRecord, oldTab, message))
        return false;
    // The framework's check of a parent taking over from its first sub-account (or handing
    // back from its last) passes the parent as its own old record: its values are the
    // stored ones and were checked when they were saved.
    if (oldTab == this)
        return true;
    const CCwPrj parent(parentTab);
    // Both sides are tested: the record must name a parent and the parent passed in must be
    // filled.
    const bool hasParent = !ParentValue().isEmpty() && !parent.CodeValue().isEmpty();
    CCwPrj old(book);
    if (oldTab)
        old.CopyValuesFrom(*oldTab);
    const bool keeps = GetAuxGroupCount() > 0;
    const int page = GetProperty(P_PAGE);
    const QString pageText = GetPropertyText(book, P_PAGE);
    // Formats 1, 2 and 5 show quantities and 3, 4 and 5 show a currency, so 5 has to pass this
    // test and the next one.
    if ((page == 1 || page == 2 || page == 5) && (!HasQuantity() || (!keeps && Text(kQuantityUnit).isEmpty())))
        return Refuse(message, FormatString("由于未设置数量核算和指定数量单位，不能将账页设置成%s！", pageText));
    if ((page == 3 || page == 4 || page == 5) && (!HasForeign() || (!keeps && Text(kCurrency).isEmpty())))
        return Refuse(message, FormatString("由于未设置外币核算和指定币种，不能将账页设置成%s！", pageText));
    const int parentPage = hasParent ? parent.GetProperty(P_PAGE) : 0;
    if (parentPage != 0 && parentPage != 6 && page != parentPage)
        return Refuse(message, FormatString("为与父目保持一致，请将账页格式设置成“%s”！",
                                            parent.GetPropertyText(book, P_PAGE)));
    int subAccounts = 0;
    if (!newRecord) {
        bool ok = true;
        subAccounts = CountSubAccounts(db, book, &ok);
        if (!ok)
            return Refuse(message, db->LastError());
    }
    // The group records themselves need no unit or currency, as their members state them.
    const bool isGroup = book == -1 && ParentValue().isEmpty();
    // Only a leaf has to name its unit and currency. An account with sub-accounts may leave them
    // open, and one with auxiliary groups has them on the auxiliary records.
    if (subAccounts == 0 && !keeps && !isGroup) {
        if (HasQuantity() && Text(kQuantityUnit).isEmpty())
            return Refuse(message, QStringLiteral("未设置数量单位！"));
        if (HasForeign() && Text(kCurrency).isEmpty())
            return Refuse(message, QStringLiteral("未设置外币币种！"));
    }
    if (hasParent) {
        // Auxiliary records must match the parent in both directions. In the ledger charts a
        // sub-account must have what its parent has but may have more.
        if (book == -1) {
            if (HasQuantity() != parent.HasQuantity())
                return Refuse(message, QStringLiteral("与父目的数量核算模式不一致！"));
            if (HasForeign() != parent.HasForeign())
                return Refuse(message, QStringLiteral("与父目的外币核算模式不一致！"));
        } else {
            if (parent.HasQuantity() && !HasQuantity())
                return Refuse(message, QStringLiteral("与父目的数量核算模式不一致！"));
            if (parent.HasForeign() && !HasForeign())
                return Refuse(message, QStringLiteral("与父目的外币核算模式不一致！"));
            if (parent.GetProperty(P_KEEP_YEARS) != 0 && GetProperty(P_KEEP_YEARS) == 0)
                return Refuse(message, QStringLiteral("与父目的“保留以前年度账簿记录”属性不一致！"));
        }
        if (!parent.Text(kQuantityUnit).isEmpty() && Text(kQuantityUnit) != parent.Text(kQuantityUnit))
            return Refuse(message, QStringLiteral("与父目的数量单位不一致！"));
        if (!parent.Text(kCurrency).isEmpty() && Text(kCurrency) != parent.Text(kCurrency))
            return Refuse(message, QStringLiteral("与父目的外币币种不一致！"));
    }
    const QString table = GetTableName(book);
    const QString unit = UnitValue();
    // The unit condition without any match of the code, ready to be appended to the clauses below.
    const QString unitAnd = BuildWhere(2, false, -1, &unit, 0, db);
    // Where groups are kept, the groups decide about quantities and currencies. So an existing
    // account may not get such a mark of its own while an account with groups stands below it.
    if (!newRecord && (HasQuantity() || HasForeign()) && !keeps) {
        bool ok = true;
        const int n = db->QueryInt(QStringLiteral("Select Count(*) From ") + table
                                       + QStringLiteral(" Where CK<>''") + DescendantsWhere(db, 2),
                                   QString(), QVariantList(), &ok);
        if (!ok)
            return Refuse(message, db->LastError());
        if (n > 0)
            return Refuse(message, QStringLiteral("子目中有带辅助核算的科目，不能设置数量或外币核算！"));
    }
    if (!Text(kCurrency).isEmpty()) {
        CWbt currency;
        currency.CodeValue() = Text(kCurrency);
        if (currency.SelectWhere(db, 0, nullptr, false, MATCH_KEY, nullptr, -1) < 1)
            return Refuse(message, FormatString("代码为“%s”的外币不存在！", Text(kCurrency)));
    }
    if (book == 1 && hasParent && GetProperty(P_CATEGORY) != parent.GetProperty(P_CATEGORY))
        return Refuse(message, FormatString("己“%s”，父“%s”，与父科目的科目类别不一致！",
                                            GetPropertyText(book, P_CATEGORY),
                                            parent.GetPropertyText(book, P_CATEGORY)));
    if (book != -1) {
        if (hasParent) {
            for (int p = 0; p < 5; ++p) {
                if (parent.GetAuxGroup(p) >= 0 && GetAuxGroup(p) != parent.GetAuxGroup(p))
                    return Refuse(message, FormatString("第%d个辅助核算项与父目不一致！", p + 1));
            }
        }
        if (keeps) {
            CKxTabArray groups;
            LoadGroupRecords(db, &groups);
            bool quantity = false;
            bool foreign = false;
            if (!CheckGroupsDefined(groups, message, &quantity, &foreign))
                return false;
            // The marks must be those that the kept groups give, which is how BeforeSave sets
            // them.
            if (HasQuantity() != quantity)
                return Refuse(message, QStringLiteral("数量核算模式与辅助核算项不适应！"));
            if (HasForeign() != foreign)
                return Refuse(message, QStringLiteral("外币核算模式与辅助核算项不适应！"));
            bool ok = true;
            // The reverse of the test on the sub-accounts above: looks for accounts higher up that
            // have quantities or currencies of their own without groups. The stored code serves as
            // the pattern and the account's code as the text. The wildcard asks for at least one
            // further character, so the account itself is not found.
            const int n = db->QueryInt(
                QStringLiteral("Select Count(*) From ") + table
                    + QStringLiteral(" Where (Mid(LB,6+1,1)='1' Or Mid(LB,7+1,1)='1') And CK='' And ")
                    + KxSqlLiteral(CodeValue(), db) + QStringLiteral(" Like rtrim(KNO)+'\a?\b\a*\b'") + unitAnd,
                QString(), QVariantList(), &ok);
            if (!ok)
                return Refuse(message, db->LastError());
            if (n > 0)
                return Refuse(message, QStringLiteral("父目中有带数量或外币核算的科目，不能设置辅助核算！"));
        }
        CKxTabArray subs;
        if (subAccounts > 0) {
            CCwPrj probe(book);
            probe.CopyValuesFrom(*this);
            probe.LoadByKey(db, book, CodeValue(), &subs, MATCH_DESCENDANTS, &unit, 1);
        }
        // Set when the groups merely changed places and each sub-account passed a trial of the
        // move, which makes the duplicate test further below needless.
        bool movedOnly = false;
        if (!newRecord && oldTab && !SameAuxGroups(old)) {
            QString captions;
            CCwPrj oldCopy(old);
            // Counted with the old values, under which the other tables still hold the account. A
            // negative number means that the count failed, and `captions` then carries the reason.
            const int used = oldCopy.CountReferences(db, book, &captions);
            if (used < 0)
                return Refuse(message, captions);
            if (used > 0) {
                // For an account in use a change of groups has three outcomes. The same groups in
                // new places are tried out on each sub-account. Other groups are refused for a
                // leaf. For an account with sub-accounts they are accepted if each sub-account
                // already has them at the same positions.
                if (SameGroupSet(Text(kGroups), old.Text(kGroups))) {
                    movedOnly = true;
                    for (const CKxTab& t : subs) {
                        CCwPrj sub(t);
                        for (int p = 0; p < 5; ++p) {
                            // A position that the account newly takes must be free in the
                            // sub-account. Moving group 1 from position 0 to 1 fails for a
                            // sub-account with "13", whose 3 stands there, but passes for one with
                            // "1 3", which becomes " 13".
                            if (GetAuxGroup(p) >= 0 && old.GetAuxGroup(p) < 0 && sub.GetAuxGroup(p) >= 0)
                                return Refuse(message,
                                              FormatString("子目“%s”的第%d位置已有辅助核算项，不能变动辅助核算项位置！",
                                                           sub.GetCodeNameText(), p + 1));
                        }
                        for (int p = 0; p < 5; ++p) {
                            // The trial changes a copy. The stored sub-accounts are rewritten by
                            // AfterModify.
                            if (GetAuxGroup(p) != old.GetAuxGroup(p))
                                sub.SetAuxGroup(p, GetAuxGroup(p));
                        }
                        if (!sub.HasNoDuplicateGroups())
                            return Refuse(message, FormatString("辅助核算项换位后，造成子目“%s”辅助核算项重复！",
                                                                sub.GetCodeNameText()));
                    }
                } else if (subAccounts == 0) {
                    return Refuse(message, QStringLiteral("辅助核算项被改动，但科目已在下列表中被使用：\n") + captions);
                } else {
                    for (const CKxTab& t : subs) {
                        const CCwPrj sub(t);
                        for (int p = 0; p < 5; ++p) {
                            if (GetAuxGroup(p) >= 0 && sub.GetAuxGroup(p) != GetAuxGroup(p))
                                return Refuse(message, FormatString("子目“%s”的第%d位置没有同样的辅助核算项！",
                                                                    sub.GetCodeNameText(), p + 1));
                        }
                    }
                }
            }
        }
        // A group newly set here is written into the sub-accounts later, so each is tried with it.
        // A sub-account with " 3" would end with "33" if the account took group 3 at position 0,
        // and that is refused.
        if (subAccounts > 0 && keeps && !movedOnly) {
            for (const CKxTab& t : subs) {
                CCwPrj sub(t);
                sub.CopyAuxGroupsFrom(*this, false);
                if (!sub.HasNoDuplicateGroups())
                    return Refuse(message, FormatString("修改辅助核算项后，造成子目“%s”辅助核算项重复！",
                                                        sub.GetCodeNameText()));
            }
            if (!Text(kSummaryAccount).isEmpty())
                return Refuse(message, QStringLiteral("只有末级带辅助核算的科目才能设置“在汇总账套中对应的科目”！"));
        }
    }
    if (book == 1) {
        const int iface = GetProperty(P_INTERFACE);
        const int oldIface = old.GetProperty(P_INTERFACE);
        // An interface may be given only to an account that no voucher line uses. Lines of the
        // year's beginning do not count, as the `true` passed here leaves them out.
        if (iface != 0 && (newRecord || iface != oldIface)) {
            bool ok = true;
            const bool used = IsUsedInVouchers(db, 1, CodeValue(), UnitValue(), true, &ok);
            if (!ok)
                return Refuse(message, QStringLiteral("不能确定科目是否已在记账凭证中被引用！"));
            if (used)
                return Refuse(message, FormatString("%s已在记账凭证中被引用，不能设置成%s科目", CodeValue(),
                                                    GetPropertyText(book, P_INTERFACE)));
        }
        // Asked under the old code and unit, since the lines were written with those.
        if (!newRecord && iface != 0 && oldIface != 0 && iface != oldIface) {
            bool ok = true;
            const bool used = IsUsedInVouchers(db, 1, old.CodeValue(), old.UnitValue(), true, &ok);
            if (!ok)
                return Refuse(message, QStringLiteral("不能确定科目是否已在记账凭证中被引用！"));
            if (used)
                return Refuse(message, FormatString("%s已在记账凭证中被引用，不能改变它的%s科目属性！",
                                                    old.CodeValue(), old.GetPropertyText(book, P_INTERFACE)));
        }
        // A role belongs to a leaf, just as AfterInsert takes it from a parent that gets a
        // sub-account.
        if (subAccounts > 0 && GetProperty(P_ROLE) != 0)
            return Refuse(message, FormatString("%s科目应为末级科目", GetPropertyText(book, P_ROLE)));
    } else if (book == -1 && subAccounts > 0 && CodeValue().startsWith(u'9') && !Text(kAddress).isEmpty()) {
        return Refuse(message, QStringLiteral("只有末级单位才能设置账套地址！"));
    }
    return true;
}

// Counts the ledger lines of an account text, which may include auxiliary codes. FALSE alone does
// not prove that the account is unused: when `ok` comes back FALSE the question could not be
// answered, and callers must refuse the change.
bool CCwPrj::IsUsedInVouchers(CKxDatabase* db, int book, const QString& accountText, const QString& unit,
                              bool skipYearBegin, bool* ok)
{
    if (ok)
        *ok = true;
    const QString table = QStringLiteral("CWBOOK%1").arg(book);
    bool read = true;
    // A data file without the book's lines has no voucher that could use the account.
    if (!db->TableExists(table, &read)) {
        // No table is a definite "not used", but a failed lookup of the table is reported through
        // `ok`.
        if (ok)
            *ok = read;
        return false;
    }
    const std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(db, book);
    if (!context) {
        if (ok)
            *ok = false;
        return false;
    }
    QString code;
    QStringList aux;
    SplitAccountText(accountText, &code, &aux);
    QString sql = QStringLiteral("Select Count(*) From ") + table + u' ' + context->BuildAccountWhere(code, aux, unit);
    // The lines with YE '0' are the balances at the year's beginning and not vouchers.
    if (skipYearBegin)
        sql += QStringLiteral(" And YE<>'0'");
    const int n = db->QueryInt(sql, QString(), QVariantList(), &read);
    if (ok)
        *ok = read;
    return read && n > 0;
}

// ===== What a change carries on =================================================================

bool CCwPrj::AfterInsert(CKxDatabase* db, int book)
{
    if (!CKxTab::AfterInsert(db, book))
        return false;
    CCwPrj parent(book);
    // A first-level account has no parent whose values would have to be moved.
    if (!LoadParentOf(db, book, *this, parent))
        return true;
    if (parent.GetProperty(P_INTERFACE) == 0 && parent.GetProperty(P_ROLE) == 0)
        return true;
    // The roles stay on the leaves: the new sub-account has taken them over.
    const CCwPrj stored(parent);
    // The record as read is kept aside first, because UpdateRecord is given both the stored and
    // the changed values.
    parent.SetProperty(P_INTERFACE, 0);
    parent.SetProperty(P_ROLE, 0);
    return parent.UpdateRecord(db, book, stored, kExecOptions);
}

bool CCwPrj::AfterModify(CKxDatabase* db, int book, const CKxTab& oldTab)
{
    if (!CKxTab::AfterModify(db, book, oldTab))
        return false;
    const CCwPrj old(oldTab);
    const QString table = GetTableName(book);
    const QString where = DescendantsWhere(db);
    // Each assignment in its own statement; any failure undoes the whole modification.
    const auto run = [&](const QString& assignment, const QVariantList& params) {
        return db->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set ") + assignment + where, QString(),
                           params, kExecOptions, true);
    };
    // Short texts are padded first, so that a digit lands at its position.
    const auto digitAssignment = [](const QString& column, int position, int value, int width) {
        // Builds the assignment that replaces one digit within the SQL text. Mid counts from 1, so
        // position+2 is the first character after the replaced one. For position 2, value 1 and an
        // LB of "0570" the parts are "05", "1" and "0", giving "0510"; for "05" they give "051".
        return FormatString("%s=Left(%s+'%s',%d)+'%d'+Mid(%s,%d+2,%d)", column, column, QString(width, u'0'), position,
                            value, column, position, width);
    };
    // Passes changed properties down under the same rules by which BeforeSave takes them from a
    // parent. The class goes down in book 1 alone. Keeping years and the page format go down when
    // they are set, but not in the auxiliary chart and not as format 6. Clearing a quantity or
    // currency mark goes down in the auxiliary chart alone, since sub-accounts elsewhere may have
    // their own.
    for (int p : {P_CATEGORY, P_KEEP_YEARS, P_QUANTITY, P_FOREIGN, P_PAGE}) {
        const int value = GetProperty(p);
        if (value == old.GetProperty(p))
            continue;
        if (p == P_CATEGORY && book != 1)
            continue;
        if ((p == P_KEEP_YEARS || p == P_PAGE) && (book == -1 || value == 0))
            continue;
        if ((p == P_QUANTITY || p == P_FOREIGN) && value == 0 && book != -1)
            continue;
        if (p == P_PAGE && value == 6)
            continue;
        if (!run(digitAssignment(QStringLiteral("LB"), p, value, 20), {}))
            return false;
    }
    // A unit or currency that was cleared is not passed down, so the sub-accounts keep theirs.
    if (!Text(kQuantityUnit).isEmpty() && Text(kQuantityUnit) != old.Text(kQuantityUnit)
        && !run(QStringLiteral("NU=?"), {Text(kQuantityUnit)}))
        return false;
    if (!Text(kCurrency).isEmpty() && Text(kCurrency) != old.Text(kCurrency)
        && !run(QStringLiteral("WB=?"), {Text(kCurrency)}))
        return false;

    if (book != -1 && !SameAuxGroups(old)) {
        const bool sameSet = SameGroupSet(Text(kGroups), old.Text(kGroups));
        for (int p = 0; p < 5; ++p) {
            const int g = GetAuxGroup(p);
            const int was = old.GetAuxGroup(p);
            // A position is rewritten when it changed and now holds a group. A position that
            // became blank is emptied below only if the groups merely changed places; a group that
            // was dropped stays with the sub-accounts that have it.
            if (g == was || !(g >= 0 || (sameSet && was >= 0)))
                continue;
            const QString digit = g >= 0 ? QString::number(g) : QStringLiteral(" ");
            // Each position is changed by a statement of its own. Going from "12" to "21", a
            // sub-account with "123" passes through "223" and ends as "213".
            const QString assignment = FormatString("CK=Left(CK+'     ',%d)+'%s'+Mid(CK,%d+2,5)", p, digit, p);
            if (!run(assignment, {}))
                return false;
        }
        // When groups change places, the auxiliary codes stored in the ledger lines have to move
        // to the matching columns, or they would be read as codes of another group.
        if (sameSet) {
            QStringList moves;
            for (int i = 0; i < 5; ++i) {
                const int g = GetAuxGroup(i);
                if (g < 0 && old.GetAuxGroup(i) < 0)
                    continue;
                // Finds where the group stood before. For a position that is now blank the search
                // finds an old blank one, and the column is then emptied. From "12" to "21" the
                // moves are K0=K1 and K1=K0.
                int from = -1;
                for (int j = 0; j < 5 && from < 0; ++j) {
                    if (old.GetAuxGroup(j) == g)
                        from = j;
                }
                if (from < 0 || from == i)
                    continue;
                moves.append(g < 0 ? QStringLiteral("K%1=''").arg(i) : QStringLiteral("K%1=K%2").arg(i).arg(from));
            }
            if (!moves.isEmpty()) {
                QStringList lists[5];
                // The first list holds the tables with account lines and the second the prefix of
                // their code columns, entry by entry.
                const int n = CollectCodeReferences(AccountLineKey(book), lists);
                for (int t = 0; t < n; ++t) {
                    const QString& lineTable = lists[0][t];
                    const QString& prefix = lists[1][t];
                    bool present = true;
                    if (!db->TableExists(lineTable, &present)) {
                        if (!present)
                            return false;
                        continue;
                    }
                    // All moves go into one statement. An exchange works because the right-hand
                    // sides take the row's values from before the update; in separate statements
                    // the first move would overwrite what the second needs.
                    QString assignments = moves.join(u',');
                    static const QRegularExpression column(QStringLiteral("K(\\d)"));
                    // Puts the table's own prefix before each digit: with the prefix KM, K0=K1
                    // becomes KM0=KM1.
                    assignments.replace(column, prefix + QStringLiteral("\\1"));
                    // The pattern covers the account and the accounts below it, whose groups were
                    // moved in the same way.
                    QString sql = QStringLiteral("Update ") + lineTable + QStringLiteral(" Set ") + assignments
                        + QStringLiteral(" Where ") + prefix + QStringLiteral("NO Like ") + KxLikePrefix(CodeValue(), db);
                    // A unit's private account has the lines changed of that unit, of the units
                    // below its code and those without a unit. Other units may use the same code
                    // for an account of their own.
                    if (db->ColumnExists(lineTable, QStringLiteral("HDO")) && !UnitValue().isEmpty())
                        sql += QStringLiteral(" And (HDO='' Or HDO Like ") + KxLikePrefix(UnitValue(), db) + u')';
                    if (!db->ExecuteWithOptions(sql, QString(), kExecOptions, true))
                        return false;
                }
            }
        }
    }

    // A one-character code in the auxiliary chart is a group. Its quantity and currency marks are
    // reflected in the accounts of both ledger charts that keep it, so these have to follow.
    if (book == -1 && CodeValue().size() == 1) {
        for (int chart : {1, 2}) {
            for (int p : {P_QUANTITY, P_FOREIGN}) {
                const int value = GetProperty(p);
                if (value == old.GetProperty(p))
                    continue;
                // The accounts keeping this group take the group's mark; a mark of their own
                // is kept while another of their groups still has it.
                const QString chartTable = ChartTable(chart);
                if (!db->TableExists(chartTable))
                    continue;
                QString sql = QStringLiteral("Update ") + chartTable + QStringLiteral(" Set ")
                    + digitAssignment(QStringLiteral("LB"), p, value, 20) + QStringLiteral(" Where CK Like ")
                    + KxLikeContains(CodeValue(), QString(), db) + FormatString(" And Mid(LB,%d,1)<>'%d'", p + 1, value);
                // Example: an account keeps groups 1 and 3 and both have quantities. When group 1
                // loses the mark, the account is left as it is, because group 3 still needs it.
                // Without this condition the account would lose its quantities.
                if (value == 0) {
                    sql += QStringLiteral(" And Not Exists (Select * From CWPRG11 G Where G.FNO='' And G.KNO<>")
                        + KxSqlLiteral(CodeValue(), db) + FormatString(" And Mid(G.LB,%d,1)='1' And ", p + 1)
                        + chartTable + QStringLiteral(".CK Like '\a*\b'+rtrim(G.KNO)+'\a*\b')");
                }
                if (!db->ExecuteWithOptions(sql, QString(), kExecOptions, true))
                    return false;
            }
        }
    }
    return true;
}

bool CCwPrj::OnCodeChanged(CKxDatabase* db, int book, const CKxTab& oldTab)
{
    if (!CKxTab::OnCodeChanged(db, book, oldTab))
        return false;
    // Only a group's code appears in CK. The new code has to be one character too, since CK has
    // one place for it.
    if (book != -1 || CodeValue().size() != 1 || oldTab.CodeValue().size() != 1)
        return true;
    const int from = TextToInt(oldTab.CodeValue(), -1);
    const int to = TextToInt(CodeValue(), -1);
    if (from < 0 || to < 0 || !oldTab.CodeValue()[0].isDigit() || !CodeValue()[0].isDigit())
        return true;
    for (int chart : {1, 2}) {
        const QString table = ChartTable(chart);
        if (!db->TableExists(table))
            continue;
        for (int p = 0; p < 5; ++p) {
            // Mid counts from 1, so position p is character p+1 and the rest begins at p+2.
            // Renaming group 3 to 5 turns " 3" into " 5" in the pass for p = 1. No padding is
            // needed, as the condition matches only texts that reach this position.
            const QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ")
                + FormatString("CK=Left(CK,%d)+'%d'+Mid(CK,%d+2,%d)", p, to, p, 30)
                + FormatString(" Where Mid(CK,%d+1,1)='%d'", p, from);
            if (!db->ExecuteWithOptions(sql, QString(), kExecOptions, true))
                return false;
        }
    }
    return true;
}

bool CCwPrj::CanDelete(CKxDatabase* db, int book, QString* message)
{
    // Only the groups of the auxiliary chart are tested here, against both ledger charts. A chart
    // whose table does not exist cannot use the group, but a failed lookup refuses the deletion.
    if (book != -1 || CodeValue().size() != 1)
        return true;
    for (int chart : {1, 2}) {
        const QString table = ChartTable(chart);
        bool ok = true;
        if (!db->TableExists(table, &ok)) {
            if (!ok)
                return Refuse(message, db->LastError());
            continue;
        }
        const int n = db->QueryInt(QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where CK Like ")
                                       + KxLikeContains(CodeValue(), QString(), db),
                                   QString(), QVariantList(), &ok);
        if (!ok)
            return Refuse(message, db->LastError());
        if (n > 0) {
            const CKxDataType* module = FindModuleDataType(chart, false);
            const QString name = module ? module->m_strName : (chart == 1 ? QStringLiteral("复式账") : QStringLiteral("单式账"));
            return Refuse(message, FormatString("此类辅助科目已在%s科目中被定义成辅助核算项！", name));
        }
    }
    return true;
}

bool CCwPrj::OnChildDeleted(CKxDatabase* db, int book, const CKxTab& deleted)
{
    // The parent keeps the deleted sub-account's current-account and information-root marks;
    // this record already holds the sub-account's values under the parent's code.
    Q_UNUSED(deleted);
    return CKxTab::OnChildDeleted(db, book, deleted);
}

bool CCwPrj::HasParentColumn(CKxDatabase* db, int book, QString* message)
{
    // Accounts with an interface or a role may not be divided into private sub-accounts of a unit.
    if (book != -1) {
        for (int p : {P_INTERFACE, P_ROLE, P_ROLE_TENS}) {
            if (GetProperty(p) != 0)
                return Refuse(message, FormatString("父目具有“%s”属性，不能私有明细化！", GetPropertyText(book, p)));
        }
    }
    return CKxTab::HasParentColumn(db, book, message);
}

bool CCwPrj::CheckAgainstParent(CKxDatabase*, int book, const CKxTab& parentTab, QString* message)
{
    if (book == -1)
        return true;
    const CCwPrj parent(parentTab);
    // Before an account is merged upwards into its parent, both must have the same interface and
    // role, as the merged account can have just one of each.
    for (int p : {P_INTERFACE, P_ROLE, P_ROLE_TENS}) {
        if (GetProperty(p) != parent.GetProperty(p))
            return Refuse(message, FormatString("父目不具有“%s”属性，不能作公有化缩级！", GetPropertyText(book, p)));
    }
    return true;
}

bool CCwPrj::CanConvertRecord(CKxDatabase*, int book, const CKxTab& otherTab, QString* message)
{
    const CCwPrj other(otherTab);
    const QString head = FormatString("“%s”和“%s”单位的“(%s)%s”科目的", UnitValue(), other.UnitValue(), CodeValue(),
                                      NameValue());
    if (book != -1 && Text(kGroups).trimmed() != other.Text(kGroups).trimmed())
        return Refuse(message, head + QStringLiteral("辅助核算模式不一致！"));
    if (book == 1) {
        if (GetProperty(P_INTERFACE) != other.GetProperty(P_INTERFACE))
            return Refuse(message, head + QStringLiteral("数据接口属性不一致！"));
        if (GetProperty(P_CATEGORY) != other.GetProperty(P_CATEGORY))
            return Refuse(message, head + QStringLiteral("类别不一致！"));
        // The interfaces are equal at this point, so this refuses an interface that both accounts
        // share: accounts with one are not converted at all.
        if (GetProperty(P_INTERFACE) != 0 || other.GetProperty(P_INTERFACE) != 0) {
            const QString text = GetProperty(P_INTERFACE) != 0 ? GetPropertyText(book, P_INTERFACE)
                                                               : other.GetPropertyText(book, P_INTERFACE);
            return Refuse(message, head + FormatString("具有“%s”属性！", text));
        }
    }
    return true;
}

bool CCwPrj::CanConvert(CKxDatabase*, int book, QString* message)
{
    if (book == 1 && GetProperty(P_INTERFACE) != 0) {
        const QString prefix = FormatString("科目“(%s)%s”具有", CodeValue(), NameValue());
        return Refuse(message, FormatString("%s“%s”属性，不能私有化！", prefix, GetPropertyText(book, P_INTERFACE)));
    }
    return true;
}

QString CCwPrj::AccountLineKey(int book)
{
    // The name under which the tables holding account lines of a book are listed. AfterModify asks
    // CollectCodeReferences for it.
    return QStringLiteral("#ACCOUNTLINES%1").arg(book);
}

// ===== Display ===================================================================================

void CCwPrj::GetValueText(QString& text, CKxDatabase* db, int book, int id, bool separators, int reserved1,
                          int reserved2) const
{
    switch (id) {
    case kDirection:
        text = Direction() > 0 ? QStringLiteral("借") : Direction() < 0 ? QStringLiteral("贷") : QStringLiteral("平");
        return;
    case kProperties:
        text = GetPropertyText(book, P_CATEGORY);
        return;
    case kQuantityUnit:
        // Three states are told apart: no quantities gives an empty text, quantities without a
        // unit give 未定, and otherwise the unit is shown. The currency below follows the same
        // pattern.
        text = !HasQuantity() ? QString() : Text(kQuantityUnit).isEmpty() ? QStringLiteral("未定") : Text(kQuantityUnit);
        return;
    case kCurrency: {
        if (!HasForeign()) {
            text.clear();
            return;
        }
        if (Text(kCurrency).isEmpty()) {
            text = QStringLiteral("未定");
            return;
        }
        CWbt currency;
        currency.CodeValue() = Text(kCurrency);
        const bool found = db && currency.SelectWhere(db, 0, nullptr, false, MATCH_KEY, nullptr, -1) > 0;
        // Shows the currency's name where it can be read and falls back to the code, also without
        // a database.
        text = found && !currency.NameValue().isEmpty() ? currency.NameValue() : Text(kCurrency);
        return;
    }
    case kNote:
        // The first line of the note. The ids 2060 to 2079 give the lines after it: 2060 is
        // section 1, the second line, and 2079 is section 20.
        text = Text(kNote).section(u'\n', 0, 0);
        return;
    case 2080:
        text = (GetProperty(P_INTERFACE) != 0 ? GetPropertyText(book, P_INTERFACE) : QString())
            + (GetProperty(P_ROLE) != 0 ? GetPropertyText(book, P_ROLE) : QString());
        return;
    case 2081:
        text = GetProperty(P_CURRENT) != 0 ? QStringLiteral("往来") : QString();
        if (GetProperty(P_INFO_ROOT) != 0)
            text += (text.isEmpty() ? QString() : QStringLiteral("、")) + QStringLiteral("附加信息");
        return;
    case 2082:
        text = GetPropertyText(book, P_PAGE);
        return;
    case 2083:
        text = GetProperty(P_KEEP_YEARS) == 1 ? QStringLiteral("保留历年账簿记录") : QString();
        return;
    default:
        // Further lines of the note. A note with fewer lines gives an empty text.
        if (id >= 2060 && id <= 2079) {
            text = Text(kNote).section(u'\n', id - 2059, id - 2059);
            return;
        }
        CKxTab::GetValueText(text, db, book, id, separators, reserved1, reserved2);
    }
}

// Shows the groups at their positions, separated by backslashes. `groups` must be indexed by group
// digit, as GetAuxGroups fills it. Blank positions before the last group keep their separator: "
// 3" with group 3 named 客户 gives \3客户. Undefined groups leave their place empty.
QString CCwPrj::GetAuxGroupText(const QList<CCwPrj>& groups) const
{
    int last = -1;
    for (int p = 0; p < 5; ++p) {
        if (GetAuxGroup(p) >= 0)
            last = p;
    }
    if (last < 0)
        return QString();
    QStringList parts;
    for (int p = 0; p <= last; ++p) {
        const int g = GetAuxGroup(p);
        QString part;
        if (g >= 0 && g < groups.size() && !groups[g].CodeValue().isEmpty())
            part = groups[g].CodeValue() + groups[g].NameValue();
        parts.append(part);
    }
    return parts.join(u'\\');
}

// ===== Text import ===============================================================================

int CCwPrj::CollectNames(CKxDatabase* db, int book, QStringList& captions, QList<int>& ids, QList<int>& required,
                         int)
{
    captions.clear();
    ids.clear();
    // Adds caption and id together, since the two lists are matched by index throughout the
    // import.
    const auto add = [&](const char16_t* caption, int id) {
        captions.append(Q(caption));
        ids.append(id);
    };
    add(u"代码", kCode);
    add(u"名称", kName);
    if (book != -1) {
        if (book == 1)
            add(u"类别", kProperties);
        add(u"方向", kDirection);
    }
    add(u"数量单位", kQuantityUnit);
    add(u"外币币种", kCurrency);
    add(u"备注", kNote);
    Q_UNUSED(db);
    // Balance columns are offered for the ledger charts to a unit without sub-units, with right
    // "03", while m_nMM is not above 0. Their ids are no columns of the table; SetColumnText puts
    // their values aside for ImportRows.
    if (book != -1 && CheckCurrentUnitIsLeaf(nullptr) && HasModuleRight(book, QStringLiteral("03"))
        && GetAppEnvironment().m_nMM <= 0) {
        add(u"数量", 1000);
        add(u"外币", 1001);
        add(u"金额", 1002);
    }
    required = QList<int>(ids.size(), 0);
    // Index 1 is the name, the one column marked as required.
    required[1] = 1;
    return int(ids.size());
}

bool CCwPrj::SetColumnText(CKxDatabase* db, int book, int row, const QString& caption, int id, const QString& text,
                           void* extra)
{
    const auto refuse = [&]() {
        KxMessageBox(FormatString("%s“%s”无效！", caption, text), MB_OK | MB_ICONHAND);
        return false;
    };
    const QString t = text.trimmed();
    bool number = false;
    const double value = t.toDouble(&number);
    switch (id) {
    case kDirection:
        // An empty direction is debit. A number decides by its sign, so -1 is credit and both 0
        // and 1 are debit. Any other text is refused with a message.
        if (t.isEmpty() || t == QStringLiteral("借"))
            Direction() = 1;
        else if (t == QStringLiteral("贷"))
            Direction() = -1;
        else if (number)
            Direction() = value > -1e-7 ? 1 : -1;
        else
            return refuse();
        return true;
    case 1000:
    case 1001:
    case 1002: {
        // An empty cell counts as 0, other text must be a number. Without `extra` the text is
        // checked but not kept.
        if (!t.isEmpty() && !number)
            return refuse();
        if (auto* balance = static_cast<CCwImportBalance*>(extra)) {
            const double v = t.isEmpty() ? 0.0 : value;
            (id == 1000 ? balance->quantity : id == 1001 ? balance->foreignAmount : balance->amount) = v;
        }
        return true;
    }
    case kProperties: {
        if (t.isEmpty()) {
            SetProperty(P_CATEGORY, 0);
            return true;
        }
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        // Digits are taken as the category's number and must be in the list, so 9 is refused.
        // Other text is looked up as a caption below.
        if (digits.match(t).hasMatch()) {
            const int category = t.toInt();
            if (PropertyText(book, P_CATEGORY, category).isEmpty() || !SetProperty(P_CATEGORY, category))
                return refuse();
            return true;
        }
        // Works because the place of a category in its list is also its number.
        SetProperty(P_CATEGORY, FindPropertyChoice(book, P_CATEGORY, t));
        return true;
    }
    case kQuantityUnit:
        // Giving a unit also turns quantities on. An empty cell leaves the mark as it is. The text
        // is cut to the 10 that the column NU declares, and the currency below to the 4 of WB.
        if (!t.isEmpty()) {
            SetProperty(P_QUANTITY, 1);
            Text(kQuantityUnit) = GbkLeft(t, 10);
        }
        return true;
    case kCurrency:
        if (!t.isEmpty()) {
            SetProperty(P_FOREIGN, 1);
            Text(kCurrency) = GbkLeft(t, 4);
        }
        return true;
    default:
        return CKxTab::SetColumnText(db, book, row, caption, id, text, extra);
    }
}

// First digits 1 to 6 stand for the categories 0 to 5: 1001 gives 0 and 6001 gives 5. An empty
// code and other first characters give -1.
int CCwPrj::CategoryOfCode(const QString& code)
{
    const QChar first = code.isEmpty() ? QChar() : code.at(0);
    return first >= u'1' && first <= u'6' ? first.unicode() - u'1' : -1;
}

// The usual balance side of a category. For 损益 the first two characters decide, compared as text:
// 6001 has "60", which is before "64", and is credit, while 6401 is debit.
int CCwPrj::DirectionOfCategory(int category, const QString& code)
{
    switch (category) {
    case 1: // 负债
    case 3: // 所有者权益
    case 6: // 净资产
    case 7: // 收入
        return -1;
    case 5: // 损益
        return code.left(2) < QStringLiteral("64") ? -1 : 1;
    default:
        return 1;
    }
}

bool CCwPrj::SetImportedValues(CKxDatabase* db, int book, int row, const QStringList& captions,
                               const QList<int>& ids, const QList<int>& mapping, const QStringList& fields,
                               void* extra, int option)
{
    if (!CKxTab::SetImportedValues(db, book, row, captions, ids, mapping, fields, extra, option))
        return false;
    if (book == -1)
        return true;
    // Tells two cases apart: no value when the import has no such column, and an empty text when
    // it has one but the cell is blank.
    const auto mappedText = [&](int id) {
        const int at = int(ids.indexOf(id));
        const int column = at >= 0 ? mapping.value(at, -1) : -1;
        return column >= 0 ? std::optional<QString>(fields.value(column).trimmed()) : std::nullopt;
    };
    const std::optional<QString> direction = mappedText(kDirection);
    // Set when the row gives no direction. BeforeSave then derives it once more, because a
    // sub-account's class is known only after its parent was read.
    m_bDirectionFromClass = !direction || direction->isEmpty();
    if (!m_bDirectionFromClass)
        return true;
    // The class of a sub-account is its parent's, set by the insert check, which then sets
    // the direction too; a first-level account without a category takes its first digit's.
    if (book == 1 && ParentValue().isEmpty() && !mappedText(kProperties) && CategoryOfCode(CodeValue()) >= 0)
        SetProperty(P_CATEGORY, CategoryOfCode(CodeValue()));
    // For a first-level account this is already final. For a sub-account it stands until
    // BeforeSave replaces it.
    Direction() = DirectionOfCategory(GetProperty(P_CATEGORY), CodeValue());
    return true;
}

bool CCwPrj::ImportRows(CKxDatabase* db, int book, int row, bool leaf, const QStringList& captions,
                        const QList<int>& ids, const QList<int>& mapping, const QStringList& fields, void* extra,
                        int option)
{
    CCwImportBalance balance;
    // SetColumnText stores the balance through `extra`, so a local one is supplied when the caller
    // passed none.
    if (!extra)
        extra = &balance;
    auto* line = static_cast<CCwImportBalance*>(extra);
    *line = CCwImportBalance();
    // Account and opening balance are committed together. If the balance cannot be saved, the
    // method leaves without the commit and the account is not kept alone.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // The balance goes with the account this import inserted, and only then.
    if (!CKxTab::ImportRows(db, book, row, leaf, captions, ids, mapping, fields, extra, option))
        return false;
    const int amountAt = int(ids.indexOf(1002));
    // The amount column decides whether balances are imported. Quantities mapped without an amount
    // are not stored.
    const bool mapped = amountAt >= 0 && amountAt < mapping.size() && mapping[amountAt] >= 0;
    // The balance goes directly to accounts of a ledger chart. Accounts with an interface or with
    // auxiliary groups are left out, since no auxiliary codes are given with this balance.
    if (mapped && book != -1 && GetProperty(P_INTERFACE) == 0 && GetAuxGroupCount() == 0) {
        // A quantity or currency amount in the row is dropped when the account does not keep it.
        if (!HasQuantity())
            line->quantity = 0;
        if (!HasForeign())
            line->foreignAmount = 0;
        // Rows whose figures are all practically zero store no balance: less than 0.001 for the
        // amount and less than 1e-7 for the other two.
        if (std::abs(line->amount) >= 0.001 || std::abs(line->quantity) >= 1e-7
            || std::abs(line->foreignAmount) >= 1e-7) {
            const std::unique_ptr<ILedgerBookContext> context = MakeLedgerBookContext(db, book);
            if (!context
                || !context->SaveYearBeginBalance(UnitValue(), CodeValue(), QStringList(), Direction(), line->amount,
                                                  line->quantity, line->foreignAmount))
                return false;
        }
    }
    return tx.Commit();
}

// ===== Chart queries ==============================================================================

int CCwPrj::CheckLeafAccount(CKxDatabase* db, int book, const QString* code, const QString* unit, bool inUnit,
                             QString* message)
{
    // Returns 1 for a leaf, 2 for an account with sub-accounts and 0 when the code is empty,
    // unknown or could not be read, with the reason in `message`. A null code or unit means the
    // record's own. The record is loaded as a side effect, so a caller can go on to use its
    // properties.
    const QString c = code ? *code : CodeValue();
    const QString u = unit ? *unit : UnitValue();
    const auto answer = [&](int result, const char16_t* text) {
        if (message)
            *message = Q(text);
        return result;
    };
    // A single character in the auxiliary chart is a group and not an account.
    if ((book == -1 && c.size() <= 1) || c.isEmpty())
        return answer(0, u"科目是空科目！");
    int found = 0;
    if (inUnit) {
        int stored = 0;
        CheckCode(db, book, &c, &u, false, false, &stored);
        found = stored;
    } else {
        CodeValue() = c;
        found = SelectWhere(db, book, nullptr, false, MATCH_KEY, nullptr, -1) > 0 ? 1 : 0;
    }
    if (!found)
        return answer(0, u"科目不存在！");
    // A separate record does the counting, so that the values just loaded stay as they were read.
    CCwPrj probe(book);
    probe.CodeValue() = c;
    probe.UnitValue() = u;
    bool ok = true;
    const int subs = probe.CountWhere(db, book, false, false, MATCH_DESCENDANTS, &u, 1, &ok);
    if (!ok) {
        if (message)
            *message = db->LastError();
        return 0;
    }
    if (subs > 0)
        return answer(2, u"科目不是末级科目！");
    if (message)
        message->clear();
    return 1;
}

// Answers like CheckLeafAccount, but asks the database once for each book, unit and code. Both
// good and bad answers are kept, so an unknown code is not looked up again. `account` is
// overwritten in each case, also when the code does not exist.
int CLeafAccountCache::CheckLeaf(CKxDatabase* db, int book, CCwPrj& account, const QString& code,
                                 const QString& unit, QString* message)
{
    // The answers belong to one database, so another one empties the cache first.
    if (db != m_db) {
        m_entries.clear();
        m_db = db;
    }
    const CKey key = Key(book, unit, code);
    auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd()) {
        CEntry entry;
        entry.record = account;
        entry.result = entry.record.CheckLeafAccount(db, book, &code, &unit, false, &entry.message);
        // A failed read is not remembered: the next row asks again.
        if (entry.result == 0 && !entry.message.isEmpty() && entry.message == db->LastError()) {
            account = entry.record;
            if (message)
                *message = entry.message;
            return 0;
        }
        it = m_entries.insert(key, entry);
    }
    account = it->record;
    if (message)
        *message = it->message;
    return it->result;
}

// Takes over the answers of another cache without replacing its own. The database of `kept` is not
// compared, so the caller has to pass answers that hold for `db`.
void CLeafAccountCache::Adopt(CKxDatabase* db, const CLeafAccountCache& kept)
{
    if (db != m_db) {
        m_entries.clear();
        m_db = db;
    }
    if (m_entries.isEmpty()) {
        m_entries = kept.m_entries;
        return;
    }
    for (auto it = kept.m_entries.constBegin(); it != kept.m_entries.constEnd(); ++it) {
        if (!m_entries.contains(it.key()))
            m_entries.insert(it.key(), it.value());
    }
}

// Reads many codes at once, so that later calls of CheckLeaf find them here. It gives the same
// answers with the same texts as CheckLeafAccount. FALSE means that the read failed and no answer
// was added; CheckLeaf then asks for each code singly.
bool CLeafAccountCache::Preload(CKxDatabase* db, int book, const QStringList& codes, const QString& unit)
{
    if (db != m_db) {
        m_entries.clear();
        m_db = db;
    }
    QStringList asked;
    QSet<QString> seen;
    for (const QString& code : codes) {
        // Empty codes are refused without a read (CheckLeafAccount answers them itself).
        if (code.isEmpty() || (book == -1 && code.size() <= 1) || m_entries.contains(Key(book, unit, code))
            || seen.contains(code))
            continue;
        seen.insert(code);
        asked.append(code);
    }
    if (asked.isEmpty())
        return true;
    QHash<QString, QPair<CCwPrj, bool>> found;
    // The unit modes -1 and 1 are those CheckLeafAccount uses without `inUnit`. Other modes would
    // make a preloaded answer differ from a single one.
    if (!CCwPrj::ReadCodes(db, book, asked, unit, -1, 1, &found))
        return false;
    for (const QString& code : std::as_const(asked)) {
        CEntry entry;
        auto it = found.constFind(code);
        // Codes that were not found are stored too, each with its code in an otherwise blank
        // record.
        if (it == found.constEnd()) {
            entry.record = CCwPrj(book);
            entry.record.CodeValue() = code;
            entry.message = QStringLiteral("科目不存在！");
        } else {
            entry.record = it->first;
            entry.result = it->second ? 2 : 1;
            if (it->second)
                entry.message = QStringLiteral("科目不是末级科目！");
        }
        m_entries.insert(Key(book, unit, code), entry);
    }
    return true;
}

namespace {

// The records' terms of many codes, `full` with the unit condition and `bare` without it, each
// code written as a mark (`fullValues` the values of each full term): when each bare term is
// "column=?" of one column and every full term adds the same unit condition, one
// "column In (...)" with that condition once, which the code index serves; else the full terms
// joined by " Or ". `values` gets what the marks of the result take, in their order.
QString CodesCondition(const QStringList& codes, const QStringList& full, const QStringList& bare,
                       const QList<QVariantList>& fullValues, QVariantList* values)
{
    const QString mark = QStringLiteral("?");
    QString column;
    QString shared;
    bool listed = !codes.isEmpty();
    for (qsizetype i = 0; listed && i < codes.size(); ++i) {
        const QString& term = bare.at(i);
        // The place where '=' must stand if the term ends in "=?". For "KNO=?" this is 3 and the
        // name before it is "KNO".
        const qsizetype at = term.size() - mark.size() - 1;
        const QString name = at > 0 && term.endsWith(mark) && term.at(at) == u'=' ? term.left(at) : QString();
        // Letters, digits and underscores only, so an expression around the column does not pass
        // for a column name.
        const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar ch) {
            return ch.isLetterOrNumber() || ch == u'_';
        });
        QString units;
        if (full.at(i) != term) {
            // What follows the bare term is the unit condition. If the full term does not begin
            // with the bare one, the short form cannot be used.
            const QString head = term + QStringLiteral(" And ");
            if (full.at(i).startsWith(head))
                units = full.at(i).mid(head.size());
            else
                listed = false;
        }
        // The unit condition holds no mark of its own: only the code is bound.
        if (!plain || fullValues.at(i).size() != 1 || (i > 0 && (name != column || units != shared)))
            listed = false;
        // Kept for the comparison with the next term. Each must have the same column and the same
        // unit condition as the one before, so in the end all are alike.
        column = name;
        shared = units;
    }
    if (!listed) {
        QStringList wrapped;
        for (qsizetype i = 0; i < full.size(); ++i) {
            wrapped.append(u'(' + full.at(i) + u')');
            *values << fullValues.at(i);
        }
        return wrapped.join(QStringLiteral(" Or "));
    }
    for (const QString& code : codes)
        values->append(code);
    // Two codes with the unit condition U give "KNO In (?,?) And U", and the codes were appended
    // to `values` in the order of these marks.
    const QString in = column + QStringLiteral(" In (") + QStringList(codes.size(), mark).join(u',') + u')';
    return shared.isEmpty() ? in : in + QStringLiteral(" And ") + shared;
}

} // namespace

// Reads the records of many codes together with a flag that tells whether each has sub-accounts,
// and adds them to `found`. Codes missing there afterwards are not in the chart. When it returns
// FALSE, earlier blocks may already have been added.
bool CCwPrj::ReadCodes(CKxDatabase* db, int book, const QStringList& codes, const QString& unit, int recordUnitMode,
                       int descendantUnitMode, QHash<QString, QPair<CCwPrj, bool>>* found)
{
    // Keeps a statement's text within what every back end takes.
    constexpr int kCodesPerStatement = 200;
    constexpr int kFlaggedAtOnce = 16;
    // One record for the where clauses and one for the rows: a record's set-up is not free.
    CCwPrj probe(book);
    CCwPrj reader(book);
    const QString table = probe.GetTableName(book);
    // Every code is bound, so that the statements' texts stay the same from one voucher to the
    // next (for as many codes) and the engines keep them prepared.
    for (int from = 0; from < codes.size(); from += kCodesPerStatement) {
        QStringList matches;
        QList<QVariantList> matchValues;
        QStringList bareMatches;
        QStringList below;
        QVariantList belowValues;
        QString flag = QStringLiteral("Case");
        QVariantList flagValues;
        // A few sizes of statement only, the last code repeated up to the next one (a code read
        // twice is taken once): one kept statement serves vouchers of about as many accounts.
        QStringList part = codes.mid(from, kCodesPerStatement);
        // Fills up to the next size: 5 codes become 16 and 17 become 64, by repeating the last
        // code. The repetition changes no result, as the rows of a code are taken once below.
        for (const int size : {1, 4, 16, 64, kCodesPerStatement}) {
            if (part.size() <= size) {
                while (part.size() < size)
                    part.append(part.constLast());
                break;
            }
        }
        for (const QString& code : part) {
            probe.CodeValue() = code;
            matchValues.append(QVariantList());
            // Three conditions are made for each code: the record within its units, the record by
            // code alone for the flag, and the records below it. The values of each are kept
            // beside it, because the marks have to be filled in the order they appear in the
            // statement.
            matches.append(probe.BuildWhere(0, false, MATCH_KEY, &unit, recordUnitMode, db, &matchValues.last()));
            QVariantList bareValues;
            bareMatches.append(probe.BuildWhere(0, false, MATCH_KEY, &unit, -1, db, &bareValues));
            QVariantList descendantValues;
            const QString descendants =
                probe.BuildWhere(0, false, MATCH_DESCENDANTS, &unit, descendantUnitMode, db, &descendantValues);
            below.append(u'(' + descendants + u')');
            belowValues << descendantValues;
            // Each code's own subquery keeps its prefix apart, which the code index serves.
            flag += QStringLiteral(" When ") + bareMatches.constLast()
                    + QStringLiteral(" Then (Case When Exists(Select 1 From ") + table + QStringLiteral(" Where ")
                    + descendants + QStringLiteral(") Then 1 Else 0 End)");
            // The order follows the text just appended: the When term comes first and the subquery
            // after it.
            flagValues << bareValues << descendantValues;
        }
        flag += QStringLiteral(" Else 0 End");
        // Mostly every code is a leaf: for many codes one look for any record below any of them
        // spares the per-code flags, which are asked only when there is one. A few codes are
        // read with their flags in one statement.
        bool ok = true;
        // Up to 16 codes go straight to the flags, so 1 stands for "perhaps". With more codes the
        // answer 0 means that none of them has sub-accounts, and the flags can be left out.
        const int anyBelow = part.size() <= kFlaggedAtOnce ? 1 : db->QueryInt(QStringLiteral("Select Case When Exists(Select 1 From ") + table
                                              + QStringLiteral(" Where ") + below.join(QStringLiteral(" Or "))
                                              + QStringLiteral(") Then 1 Else 0 End"),
                                          QString(), belowValues, &ok);
        if (!ok)
            return false;
        // The flag stands in the select list before the where clause, so its values come first and
        // CodesCondition appends those of the records.
        QVariantList values = anyBelow ? flagValues : QVariantList();
        const QString where = CodesCondition(part, matches, bareMatches, matchValues, &values);
        CKxTabArray records;
        QList<QList<int>> flags;
        // When nothing stands below any code, a constant 0 takes the flag's place, so the rows are
        // read in the same way in both cases.
        if (!reader.SelectRecordsWith(db, book, QStringLiteral("Where ") + where, QString(),
                                      anyBelow ? QStringList{flag} : QStringList{QStringLiteral("0")}, records, flags,
                                      values))
            return false;
        for (int i = 0; i < records.GetSize(); ++i) {
            // The array holds copies of the reader, of this class.
            const CCwPrj& record = static_cast<const CCwPrj&>(records.ElementAt(i));
            // Of a code kept in several units the first row read stands, as a single select takes it.
            if (!found->contains(record.CodeValue()))
                found->insert(record.CodeValue(), {record, flags.value(i).value(0) != 0});
        }
    }
    return true;
}

// Demands a leaf with auxiliary groups and loads it into this record. An account with sub-accounts
// also gives 0 here, with the message of CheckLeafAccount.
int CCwPrj::CheckAuxAccount(CKxDatabase* db, int book, const QString* code, const QString* unit, QString* message)
{
    if (CheckLeafAccount(db, book, code, unit, false, message) != 1)
        return 0;
    if (GetAuxGroupCount() == 0) {
        if (message)
            *message = QStringLiteral("科目不带辅助核算！");
        return 0;
    }
    return 1;
}

int CCwPrj::CountAuxAccounts(CKxDatabase* db, int book)
{
    return db->QueryInt(QStringLiteral("Select Count(*) From ") + GetTableName(book) + QStringLiteral(" Where CK<>''"));
}

// Loads an account together with its line of parents. Returns 0 when it does not exist, 1 for a
// leaf, 2 when it has sub-accounts and 3 when two or more of them are at the first level below it.
// `parents` gets the number of accounts above it, and with `namePath` the name becomes the path of
// names joined by '/'.
int CCwPrj::LoadAccountFamily(CKxDatabase* db, int book, const QString& code, bool namePath, int* parents)
{
    if (parents)
        *parents = 0;
    if (code.isEmpty()) {
        ClearValues();
        return 0;
    }
    if (book == -1 && code.size() == 1)
        return 0;
    const QString unit = UnitOrCurrent(nullptr);
    // One query fetches both directions: the codes that begin with this code and the codes with
    // which this code begins. Sorted by code, the parents come first, then the account and then
    // its sub-accounts, which the loop below depends on.
    const QString where = QStringLiteral("Where (KNO Like ") + KxLikePrefix(code, db) + QStringLiteral(" Or ")
        + KxSqlLiteral(code, db) + QStringLiteral(" Like rtrim(KNO)+'\a*\b')") + BuildWhere(2, false, -1, &unit, 0, db);
    CKxTabArray records;
    CCwPrj reader(book);
    reader.SelectRecords(db, book, where, QStringLiteral("Order By KNO"), &records);
    // The first row in the auxiliary chart is the group, which counts neither as a parent nor as
    // part of the name path.
    if (book == -1 && !records.IsEmpty())
        records.RemoveAt(0);
    if (records.IsEmpty()) {
        ClearValues();
        CodeValue() = code;
        return 0;
    }
    QStringList path;
    int index = 0;
    bool found = false;
    for (; index < records.GetSize(); ++index) {
        const CKxTab& r = records[index];
        path.append(r.NameValue());
        if (r.CodeValue() == code) {
            CopyValuesFrom(r);
            found = true;
            break;
        }
        if (parents)
            ++*parents;
    }
    if (!found) {
        // Only parents or sub-accounts of a code the chart does not hold: no such account.
        if (parents)
            *parents = 0;
        ClearValues();
        CodeValue() = code;
        return 0;
    }
    if (namePath)
        NameValue() = path.join(u'/');
    const int firstSub = index + 1;
    if (firstSub >= records.GetSize())
        return 1;
    // The first row after the account is the lowest code directly below it, so its length marks
    // that level. After 1001 the rows 100101, 10010101 and 100102 have two of length 6, and the
    // result is 3.
    const int width = records[firstSub].CodeValue().size();
    int same = 0;
    for (int i = firstSub; i < records.GetSize(); ++i) {
        if (records[i].CodeValue().size() == width)
            ++same;
    }
    return same >= 2 ? 3 : 2;
}

// Fills ten places indexed by the group digit and returns how many groups are defined. Undefined
// places hold blank records, recognisable by their empty code, so `groups` can be indexed by any
// digit of CK.
int CCwPrj::GetAuxGroups(CKxDatabase* db, QList<CCwPrj>& groups)
{
    groups = QList<CCwPrj>(10, CCwPrj(-1));
    CKxTabArray records;
    LoadGroupRecords(db, &records);
    QStringList names;
    int n = 0;
    for (const CKxTab& r : records) {
        const QString code = r.CodeValue();
        if (code.size() != 1 || !code[0].isDigit())
            continue;
        CCwPrj g(r);
        // Makes the names usable as distinct captions: a missing name is replaced, and a name
        // already taken gets the code added. If groups 2 and 5 are both named 客户, the second
        // becomes 客户5.
        if (g.NameValue().isEmpty())
            g.NameValue() = QStringLiteral("未命名") + code;
        if (names.contains(g.NameValue()))
            g.NameValue() += code;
        names.append(g.NameValue());
        groups[code[0].digitValue()] = g;
        ++n;
    }
    return n;
}

QString CCwPrj::GetFirstAccountByProperty(CKxDatabase* db, int book, const QString& code, int position, int value,
                                          const QString* unit)
{
    const QString u = UnitOrCurrent(unit);
    // Looks at the account and the accounts above it. These codes all begin alike, so the smallest
    // is the shortest one and the result is the topmost account with the digit. The answer is
    // empty when there is none.
    const QString sql = QStringLiteral("Select min(KNO) From ") + GetTableName(book) + QStringLiteral(" Where ")
        + KxSqlLiteral(code, db) + QStringLiteral(" Like rtrim(KNO)+'\a*\b'")
        + FormatString(" And Mid(LB,%d,1)='%d'", position + 1, value) + BuildWhere(2, false, -1, &u, 0, db);
    QStringList lists[1];
    db->QueryStringColumns(sql, QString(), QVariantList(), lists, 1);
    return lists[0].value(0).trimmed();
}

int CCwPrj::LoadByProperty(CKxDatabase* db, int book, int position, int value, const QString* prefix,
                           const QString* unit, CKxTabArray* records)
{
    // A value below 1 asks for any digit above 0. Mid counts from 1, hence the position + 1.
    QString where = value < 1 ? FormatString("Where Mid(LB,%d,1)>'0'", position + 1)
                              : FormatString("Where Mid(LB,%d,1)='%d'", position + 1, value);
    // A null prefix or unit is replaced by the record's own value. An empty prefix leaves the code
    // unrestricted.
    const QString p = prefix ? *prefix : CodeValue();
    if (!p.isEmpty())
        where += QStringLiteral(" And KNO Like ") + KxLikePrefix(p, db);
    const QString u = unit ? *unit : UnitValue();
    where += BuildWhere(2, false, -1, &u, 0, db);
    CCwPrj reader(book);
    return reader.SelectRecords(db, book, where, QStringLiteral("Order By KNO"), records);
}

// Returns the highest digit found above the account times 10 plus the highest found below it. With
// 2 at a parent and nothing below the answer is 20, with 2 at a sub-account alone it is 2. The
// account's own digit is in neither part.
int CCwPrj::GetFamilyProperty(CKxDatabase* db, int book, const QString& code, int position, const QString* unit)
{
    const QString u = UnitOrCurrent(unit);
    const QString p = FormatString("Mid(LB,%d,1)", position + 1);
    const QString literal = KxSqlLiteral(code, db);
    // The stored code is the pattern here, which finds the parents; for the sub-accounts the code
    // given is the pattern. Both ask for at least one further character, which leaves the account
    // itself out.
    const QString parents = literal + QStringLiteral(" Like rtrim(KNO)+'\a?\b\a*\b'");
    // The sub-accounts: the code's own characters match literally, then one character or more.
    const QString subsPattern = QStringLiteral("rtrim(KNO) Like ") + KxLikePrefix(code, db).replace(
        QStringLiteral("\a*\b'"), QStringLiteral("\a?\b\a*\b'"));
    const QString sql = QStringLiteral("Select max(case when ") + parents + QStringLiteral(" then ") + p
        + QStringLiteral(" else '0' end),max(case when ") + subsPattern + QStringLiteral(" then ") + p
        + QStringLiteral(" else '0' end) From ") + GetTableName(book) + QStringLiteral(" Where (") + parents
        + QStringLiteral(" Or ") + subsPattern + u')' + BuildWhere(2, false, -1, &u, 0, db);
    QStringList lists[2];
    if (db->QueryStringColumns(sql, QString(), QVariantList(), lists, 2) < 1)
        return 0;
    return 10 * TextToInt(lists[0].value(0).trimmed()) + TextToInt(lists[1].value(0).trimmed());
}

// Sums up the account and all below it: 1 for quantities, 2 for currencies and 4 for auxiliary
// groups. A subtree with quantities and groups gives 5. Units are not told apart here.
int CCwPrj::GetSubtreeAccountingFlags(CKxDatabase* db, int book, const QString& code)
{
    const QString sql = QStringLiteral("Select max(Mid(LB,7,1)),max(Mid(LB,8,1)),max(CK) From ") + GetTableName(book)
        + QStringLiteral(" Where KNO Like ") + KxLikePrefix(code, db);
    QStringList lists[3];
    if (db->QueryStringColumns(sql, QString(), QVariantList(), lists, 3) < 1)
        return 0;
    return TextToInt(lists[0].value(0).trimmed()) + 2 * TextToInt(lists[1].value(0).trimmed())
        + (lists[2].value(0).trimmed().isEmpty() ? 0 : 4);
}

// Loads the direct sub-accounts, debit ones first and credit ones after them, each part in code
// order. The result is the number of debit accounts and thus the index of the first credit one.
// For the auxiliary chart the order stays by code and the result is 0.
int CCwPrj::LoadColumnAccounts(CKxDatabase* db, int book, const QString& code, CKxTabArray* records)
{
    CCwPrj reader(book);
    reader.LoadByKey(db, book, code, records, MATCH_CHILDREN, nullptr, 0, QStringLiteral("Order By KNO"));
    if (book == -1 || !records)
        return 0;
    CKxTabArray debit;
    CKxTabArray credit;
    for (const CKxTab& r : *records)
        (r.IntValue(kDirection) >= 0 ? debit : credit).Add(r);
    const int n = debit.GetSize();
    records->RemoveAll();
    for (const CKxTab& r : debit)
        records->Add(r);
    for (const CKxTab& r : credit)
        records->Add(r);
    return n;
}

// Finds the account under which an unknown code can be booked. Returns 1 with the deepest existing
// leaf that begins the code, 2 with a temporary account made up in this record, and 0 when the
// code is empty or the level has no number left. Nothing is stored here.
int CCwPrj::FindOrMakeTemporaryAccount(CKxDatabase* db, int book, const QString& unit, const QString& code)
{
    if (code.isEmpty())
        return 0;
    CKxTabArray prefixes;
    CCwPrj reader(book);
    // The stored accounts whose codes begin the code, the code included.
    reader.SelectRecords(db, book,
                         QStringLiteral("Where ") + KxSqlLiteral(code, db) + QStringLiteral(" Like rtrim(KNO)+'\a*\b'")
                             + BuildWhere(2, false, -1, &unit, 0, db),
                         QStringLiteral("Order By KNO"), &prefixes);
    QString base;
    const CKxTab* deepest = nullptr;
    for (const CKxTab& r : prefixes) {
        if (code.startsWith(r.CodeValue()) && r.CodeValue().size() > base.size()) {
            base = r.CodeValue();
            deepest = &r;
        }
    }
    // Without any match in the auxiliary chart the first character, the group, serves as the
    // parent. In a ledger chart the parent stays empty and the first level is searched.
    if (!deepest && book == -1)
        base = code.left(1);
    if (deepest && (book != -1 || base.size() > 1)) {
        CCwPrj probe(book);
        probe.CodeValue() = base;
        probe.UnitValue() = unit;
        bool ok = true;
        // A failed count must not pass for "no sub-accounts", hence the test of `ok`.
        if (probe.CountWhere(db, book, false, false, MATCH_DESCENDANTS, &unit, 0, &ok) == 0 && ok) {
            CopyValuesFrom(*deepest);
            return 1;
        }
    }
    CKxTabArray children;
    reader.LoadByKey(db, book, base, &children, MATCH_CHILDREN, &unit, 0, QStringLiteral("Order By KNO"));
    QString own;
    int expected = 1;
    int width = 2;
    for (const CKxTab& child : children) {
        const QString part = child.CodeValue().mid(base.size());
        width = int(part.size());
        // Searches for the first gap in the numbering. With the children 01, 02 and 04 the third
        // has 4 where 3 is expected, so the new part is "03". The width follows the children, or
        // is 2 when there are none.
        if (part.toInt() != expected) {
            own = QStringLiteral("%1").arg(expected, width, 10, QLatin1Char('0'));
            break;
        }
        ++expected;
    }
    if (own.isEmpty()) {
        // Children numbered 1..n without a gap: the next number at the level's width, unless
        // the level has no number left.
        own = QStringLiteral("%1").arg(expected, width, 10, QLatin1Char('0'));
        // After 99 children of width 2 the next number would be "100", which no longer fits the
        // level.
        if (own.size() > width)
            return 0;
    }
    // The new account starts with its parent's values, so that it has the same properties and
    // groups. Code, parent, unit and name are then replaced.
    if (deepest)
        CopyValuesFrom(*deepest);
    else
        ClearValues();
    CodeValue() = base + own;
    ParentValue() = base;
    UnitValue() = unit;
    NameValue() = QStringLiteral("未知(临时)");
    return 2;
}

// In mode 2 removes the accounts that neither keep auxiliary groups nor lead to one that does;
// other modes leave the list alone. The records must be sorted by code, because just the next row
// is looked at.
void CCwPrj::KeepAuxBranches(int mode, CKxTabArray& records)
{
    if (mode != 2)
        return;
    // Going backwards settles the sub-accounts first. If 100101 has no groups and is removed, 1001
    // no longer finds a sub-account after it and goes as well.
    for (int i = records.GetSize() - 1; i >= 0; --i) {
        const CCwPrj r(records[i]);
        const QString next = i + 1 < records.GetSize() ? records[i + 1].CodeValue() : QString();
        if (r.GetAuxGroupCount() == 0 && !(next.size() > r.CodeValue().size() && next.startsWith(r.CodeValue())))
            records.RemoveAt(i);
    }
}

// Makes a caption such as 应收账款×客户 from the account's name and the names of its auxiliary records.
// An unknown account is shown by its code.
QString CCwPrj::GetEntryDisplayName(CKxDatabase* db, int book, const QString& code, const QString& unit,
                                    const QStringList& aux)
{
    CCwPrj account(book);
    int stored = 0;
    account.CheckCode(db, book, &code, &unit, false, false, &stored);
    QString text = stored ? account.Text(kName) : code;
    CCwPrj reader(-1);
    for (const QString& a : aux) {
        // An auxiliary code begins with its group digit, so a text of one character names no
        // record. An unknown code is shown without that digit: 2001 becomes "001".
        if (a.size() <= 1)
            continue;
        if (!text.isEmpty())
            text += QStringLiteral("×");
        reader.ClearValues();
        reader.CodeValue() = a;
        text += reader.SelectWhere(db, -1, nullptr, false, MATCH_KEY, nullptr, -1) > 0 ? reader.NameValue() : a.mid(1);
    }
    return text;
}

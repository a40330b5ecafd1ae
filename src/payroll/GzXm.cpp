/*
 * Defines the payroll item record: its columns, its item types, and the checks and text
 * conversions applied to it. kTypes pairs the type numbers with their names, and the lookups in
 * both directions as well as the uniqueness check run over it. CheckBeforeModify guards two rules
 * against the database: the data type is fixed once payroll data exists, and a computed type has
 * at most one item. GetValueText and SetColumnText form a pair, so the texts shown for type, data
 * type and flags can be read back. ItemSign separates deductions from the rest, for instance when
 * voucher lines are made.
 */
#include "GzXm.h"

#include "KxDatabase.h"
#include "KxDate.h"
#include "KxGbk.h"
#include "KxRights.h"
#include "KxSqlText.h"

namespace {

struct ItemType
{
    int type;
    const char16_t* name;
};

// GetItemTypes hands the types out in this order. A new type has to be considered in
// IsComputedTypeNumber and ItemSign too, because those list the numbers on their own: a type
// missing there counts as not computed and as +1.
constexpr ItemType kTypes[] = {
    {10, u"应发项目"}, {19, u"应发小计"}, {20, u"应扣项目"}, {29, u"应扣小计"}, {30, u"应发合计"},
    {40, u"代付项目"}, {49, u"代付小计"}, {50, u"代扣项目"}, {51, u"扣所得税"}, {59, u"代扣小计"},
    {60, u"代付代扣合计"}, {70, u"实发合计"}, {90, u"其它项目"},
};

bool WholeTextIsOneOf(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* w : words) {
        if (text == QString::fromUtf16(w))
            return true;
    }
    return false;
}

} // namespace

CGzXm::CGzXm()
{
    InitValueArrays();
}

QString CGzXm::GetTableName(int) const
{
    return QStringLiteral("GzXm");
}

QString CGzXm::GetCaption(int) const
{
    return QStringLiteral("工资项目");
}

int CGzXm::GetOption(QObject*, int question) const
{
    // Question 1 depends on the operator: it is answered by right "01" of module 6. A question not
    // listed gets 0.
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return int(HasModuleRight(6, QStringLiteral("01")));
    case 10:
        return 6;
    case 12:
        return 535;
    case 13:
        return 516;
    default:
        return 0;
    }
}

QString CGzXm::GetTemplateWord(int variant, const QString& key) const
{
    if (key == QLatin1String("##code@"))
        return QStringLiteral("序号");
    if (key == QLatin1String("##rds@"))
        return QStringLiteral("项目");
    if (key == QLatin1String("##father@"))
        return QStringLiteral("父项");
    if (key == QLatin1String("##sub@"))
        return QStringLiteral("子项");
    if (key == QLatin1String("##name@"))
        return QStringLiteral("项目名称");
    return CKxTab::GetTemplateWord(variant, key);
}

// Without a list the method just gives the number of columns, so that number has to change
// together with the appended lines. The two Declare methods below work the same way.
int CGzXm::DeclareIntColumns(QStringList* defs) const
{
    if (!defs)
        return 1;
    defs->append(QStringLiteral("LB 项目类别 0 0 0 0 80 2"));
    return int(defs->size());
}

int CGzXm::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 3;
    defs->append(QStringLiteral("KNO 序号 0 4 0 0 50 0"));
    defs->append(QStringLiteral("NA 名称 0 40 0 0 90 1"));
    // The position counts: FLA comes third and its id kFLA is 2002, just as bSTR, TAX and bCOPY
    // below follow the order of 3000 to 3002. A column inserted ahead of one of them means
    // renumbering the constants.
    defs->append(QStringLiteral("FLA 计算公式 0 255 0 1 200 6"));
    return int(defs->size());
}

int CGzXm::DeclareGroup3Columns(QStringList* defs) const
{
    if (!defs)
        return 3;
    defs->append(QStringLiteral("bSTR 数据类型 0 1 0 1 50 3"));
    defs->append(QStringLiteral("TAX 应税项目 0 1 0 1 50 4"));
    defs->append(QStringLiteral("bCOPY 复制上月数据 0 1 0 1 50 5"));
    return int(defs->size());
}

int CGzXm::GetItemTypes(QList<int>* types, QStringList* names)
{
    if (types)
        types->clear();
    if (names)
        names->clear();
    for (const ItemType& t : kTypes) {
        if (types)
            types->append(t.type);
        if (names)
            names->append(QString::fromUtf16(t.name));
    }
    return int(std::size(kTypes));
}

QString CGzXm::GetItemTypeName(int type) const
{
    const int t = type < 0 ? Type() : type;
    for (const ItemType& it : kTypes) {
        if (it.type == t)
            return QString::fromUtf16(it.name);
    }
    return QString();
}

int CGzXm::FindItemType(const QString& name)
{
    for (const ItemType& it : kTypes) {
        if (name == QString::fromUtf16(it.name))
            return it.type;
    }
    return -1;
}

bool CGzXm::IsComputedTypeNumber(int type)
{
    switch (type) {
    case 19:
    case 29:
    case 30:
    case 49:
    case 51:
    case 59:
    case 60:
    case 70:
        return true;
    default:
        return false;
    }
}

bool CGzXm::IsComputedType(int type) const
{
    return IsComputedTypeNumber(type < 0 ? Type() : type);
}

// The subtotals 29 and 59 carry -1 like the deduction types 20 and 50, while the combined total 60
// counts as +1.
int CGzXm::ItemSign(int type) const
{
    switch (type < 0 ? Type() : type) {
    case 20:
    case 29:
    case 50:
    case 51:
    case 59:
        return -1;
    default:
        return 1;
    }
}

bool CGzXm::AllowMerge(CKxDatabase* db, int variant, const CKxTab& duplicate, const CKxTab& modified)
{
    if (duplicate.Group3Value(kSTR) == 1 || modified.Group3Value(kSTR) == 1 || IsText() == 1)
        return false;
    const QString code = CodeValue();
    bool ok1 = true;
    bool ok2 = true;
    const int styles = db->QueryInt(QStringLiteral("Select Count(*) From GzXmcs Where XM=?"), QString(), {code}, &ok1);
    const int rows = db->QueryInt(QStringLiteral("Select Count(*) From GzBook Where XM=?"), QString(), {code}, &ok2);
    Q_UNUSED(variant);
    // What could not be counted is not taken for unused.
    return ok1 && ok2 && styles == 0 && rows == 0;
}

// The base class check comes first, then the data type rule, then the uniqueness rule; the first
// one that fails ends the check with its message. A query that fails refuses the change as well,
// because the rule could not be tested.
bool CGzXm::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                              QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    // On a modification `record` is the stored version; on an insert there is none.
    if (!skip && record && record->Group3Value(kSTR) != IsText()) {
        bool ok = true;
        const QString found = db->QueryStringAndCount(
            QStringLiteral("rtrim(max(KNO))+'-'+max(T) From GzBook Where XM=?"), QString(), {record->CodeValue()},
            nullptr, 255, &ok);
        if (!ok)
            return refuse(db->LastError());
        // Without payroll rows the maxima are null, the text has no dash and the change passes.
        // With rows it looks like "0012-200503": the dash at position 4 separates the employee
        // code from the period.
        const int dash = int(found.indexOf(u'-'));
        if (dash > 0) {
            return refuse(QStringLiteral("“%1”员工，%2已经有此项目的工资数据，")
                              .arg(found.left(dash), FormatDateText(found.mid(dash + 1).trimmed().left(6)))
                          + QStringLiteral("不能修改此项目的数据类型！"));
        }
    }
    // The stored items with the edited one in place of its stored version (a new item is
    // already written).
    QStringList c[2];
    bool ok = true;
    db->QueryStringColumns(QStringLiteral("Select rtrim(KNO),LB From GzXm"), QString(), QVariantList(), c, 2, &ok);
    if (!ok)
        return refuse(db->LastError());
    QHash<int, int> counts;
    const QString oldCode = record ? record->CodeValue() : CodeValue();
    for (int i = 0; i < c[0].size(); ++i) {
        // Both codes are left out, so an item renumbered from 0030 to 0031 is found under neither
        // and is then added once with its present type. If another stored item also has type 30,
        // the count becomes 2 and the change is refused.
        if (c[0][i] != oldCode && c[0][i] != CodeValue())
            ++counts[c[1][i].toInt()];
    }
    ++counts[Type()];
    for (const ItemType& t : kTypes) {
        if (IsComputedTypeNumber(t.type) && counts.value(t.type) > 1)
            return refuse(QStringLiteral("“%1”只能有一个项目！").arg(QString::fromUtf16(t.name)));
    }
    return true;
}

void CGzXm::GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1,
                         int reserved2) const
{
    switch (id) {
    case kLB:
        text = GetItemTypeName(IntValue(kLB));
        return;
    case kSTR:
        text = IsText() == 1 ? QStringLiteral("文字") : QStringLiteral("数值");
        return;
    case kTAX:
    case kCOPY:
        text = Group3Value(id) == 1 ? QStringLiteral("√") : QStringLiteral("　");
        return;
    default:
        CKxTab::GetValueText(text, db, variant, id, separators, reserved1, reserved2);
    }
}

bool CGzXm::SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                          void* extra)
{
    switch (id) {
    case kLB: {
        const int type = FindItemType(text);
        // A text that names no type is not refused; the item becomes type 10, an ordinary earning.
        Type() = type < 0 ? 10 : type;
        return true;
    }
    case kSTR: {
        // The first four GBK bytes: two Chinese characters or four letters.
        const QByteArray head = ToGbk(text).left(4);
        // Comparing just the first four bytes lets longer words through, so "文字型" counts as text.
        // A leading capital C does too. Other texts, "数值" included, make the item numeric.
        IsText() = head == ToGbk(QStringLiteral("文字")) || head == ToGbk(QStringLiteral("字符"))
                           || head == QByteArrayLiteral("TEXT") || text.startsWith(u'C')
                       ? 1
                       : 0;
        return true;
    }
    case kTAX:
        // The whole text has to match, unlike the data type above: "Y" sets the flag, "Yes" clears
        // it. The tick is in the list because GetValueText shows a set flag that way.
        Taxable() = WholeTextIsOneOf(text, {u"Y", u"y", u"1", u"应税", u"是", u"√"}) ? 1 : 0;
        return true;
    case kCOPY:
        CopyFlag() = WholeTextIsOneOf(text, {u"Y", u"y", u"1", u"复制", u"是", u"√"}) ? 1 : 0;
        return true;
    default:
        return CKxTab::SetColumnText(db, variant, row, caption, id, text, extra);
    }
}

// Items 0010 and 0020 give "0010;0020", the form in which CGzXmc holds its item list; an empty
// array gives an empty text.
QString JoinItemCodes(const CKxTabArray& items)
{
    QStringList codes;
    for (const CKxTab& item : items)
        codes.append(item.CodeValue());
    return codes.join(u';');
}

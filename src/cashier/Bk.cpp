/*
 * Describes the table YsBank to the record framework and keeps the rules of its records. The
 * category decides nearly everything: BeforeSave clears the fields a category has no use for and
 * checks the rest without a query of its own, while CheckBeforeModify looks up the remaining codes
 * in the database and guards a change of category. Categories 2 and 5 are the unit's own bank and
 * cash accounts, and the functions at the end select these for other code.
 */
#include "Bk.h"

#include "OperatingEnvironment.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxRights.h"
#include "KxUnitServices.h"
#include "SlipKind.h"
#include "XmBank.h"

#include <memory>
#include <tuple>

CBk::CBk()
{
    InitValueArrays();
}

QString CBk::GetTableName(int) const
{
    return QStringLiteral("YsBank");
}

QString CBk::GetCaption(int) const
{
    return QStringLiteral("资金账户");
}

// Questions 0 to 2 turn a module right into 1 or 0, with 1 and 2 sharing one right; 10 to 13 give
// fixed numbers, and an unknown question gets 0.
int CBk::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
        return int(HasModuleRight(kCashierModule, QStringLiteral("45")));
    case 1:
    case 2:
        return int(HasModuleRight(kCashierModule, QStringLiteral("46")));
    case 10:
        return kCashierModule;
    case 11:
        return 24;
    case 12:
        return 572;
    case 13:
        return 564;
    default:
        return 0;
    }
}

QString CBk::GetTemplateWord(int variant, const QString& key) const
{
    // The two arrays are read by the same index, so their order and the count of 7 must stay in
    // step. The second word is blank because GetCaption supplies it.
    static const char* const keys[] = {"##code@", "##rds@", "##father@", "##sub@", "##name@", "##numna@", "##imf@"};
    static const char16_t* const words[] = {u"代码", u"", u"父项", u"子项", u"名称", u"个", u"拨款单"};
    for (int i = 0; i < 7; ++i) {
        if (key == QLatin1String(keys[i]))
            return i == 1 ? GetCaption(variant) : QString::fromUtf16(words[i]);
    }
    return QString();
}

// With null defs only the count is wanted, so it must equal the number of entries. The place of an
// entry gives its id: WH is the tenth and so is kApproval, 2009. An entry put in the middle would
// shift the ids after it.
int CBk::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 14;
    *defs << QStringLiteral("KNO 代码 0 10 0 0 60 0 LEFT") << QStringLiteral("NA 简称 0 60 0 0 200 1 LEFT")
          << QStringLiteral("HB 行别 0 2 0 0 60 2 LEFT") << QStringLiteral("BkNO 银行账号 0 30 0 0 140 3 LEFT")
          << QStringLiteral("BkHA 银行户名 0 60 0 0 160 4 LEFT") << QStringLiteral("BkNA 开户行名 0 60 0 0 120 5 LEFT")
          << QStringLiteral("BkADR 开户行地址 0 60 0 0 160 6 LEFT") << QStringLiteral("T0 开户时间 0 8 0 0 80 7 LEFT")
          << QStringLiteral("T1 销户时间 0 8 0 0 80 8 LEFT") << QStringLiteral("WH 批准文号 0 30 0 0 100 20 LEFT")
          << QStringLiteral("DNO 所属单位 0 30 0 0 50 21 LEFT")
          << QStringLiteral("KKO 对应复式账科目 0 30 0 0 100 22 LEFT")
          << QStringLiteral("KDO 对应单式账科目 0 30 0 0 100 23 LEFT") << QStringLiteral("NT 备注 0 255 0 0 200 24 LEFT");
    return 14;
}

// The same order rule holds here from 3000 on: jb is kCategory and Fs is kWay.
int CBk::DeclareGroup3Columns(QStringList* defs) const
{
    if (!defs)
        return 2;
    *defs << QStringLiteral("jb 类型 0 1 0 0 100 10 LEFT") << QStringLiteral("Fs 拨款方式 0 1 0 0 50 11 LEFT");
    return 2;
}

QString CBk::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("4 2 2 2 2");
    if (flags)
        *flags = CODE_DIGITS | CODE_LEVELS;
    return QStringLiteral("KNO");
}

bool CBk::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    // Lets a check refuse in one statement; the message is optional, the answer is always false.
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    const int category = Category();
    if (category < 0)
        return refuse(QStringLiteral("未指定账户类别！"));
    // A category is valid when GetWayName knows a name for it, so the list of names is also the
    // list of allowed values.
    if (GetWayName(-1, category).isEmpty())
        return refuse(QStringLiteral("账户类别不正确！"));
    // Own cash has no bank details: they are cleared rather than refused, and the way is fixed at
    // 3. Returning here also skips the date checks, whose fields have just been emptied.
    if (category == 5) {
        for (int id : {kBank, kBankNo, kHolder, kBranch, kBranchAddress, kOpened, kClosed, kApproval, kOwnerUnit})
            TextValue(id).clear();
        Way() = 3;
        return true;
    }
    // With m_nPY at 2024, dates in 2025 still pass and dates in 2026 are refused.
    const int lastYear = GetAppEnvironment().m_nPY + 1;
    for (const auto& [id, label] : {std::pair{kOpened, u"开户"}, std::pair{kClosed, u"销户"}}) {
        QString date = TextValue(id);
        // An account may still be open, so only the closing date can be left empty.
        if (id == kClosed && date.isEmpty())
            continue;
        if (ValidateDateText(date) != 0)
            return refuse(QString::fromUtf16(label) + QStringLiteral("时间不正确！"));
        if (TextValue(id).left(4).toInt() > lastYear)
            return refuse(QString::fromUtf16(label) + QStringLiteral("时间不能在%1年之后！").arg(lastYear));
    }
    // Dates written as year, month, day sort as text in time order, so 20240131 is less than
    // 20240201. Opening and closing on the same day is allowed.
    if (!TextValue(kClosed).isEmpty() && TextValue(kClosed) < TextValue(kOpened))
        return refuse(QStringLiteral("开户时间、销户时间倒置！"));
    // The first character is a prefix that GetValueText leaves out, so a text of one character
    // names no unit. Only categories 0 and 1 keep an owner.
    if (TextValue(kOwnerUnit).size() < 2 || (category != 0 && category != 1))
        TextValue(kOwnerUnit).clear();
    // An own bank account gets way 0 and keeps its ledger accounts; the categories that go on from
    // here lose both and must name a valid way.
    if (category == 2) {
        Way() = 0;
        return true;
    }
    TextValue(kDoubleAccount).clear();
    TextValue(kSingleAccount).clear();
    if (Way() < 0)
        return refuse(QStringLiteral("未指定拨付方式！"));
    if (GetWayName(0, Way()).isEmpty())
        return refuse(QStringLiteral("拨付方式不正确！"));
    return true;
}

bool CBk::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                            QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    const QString unit = UnitValue();
    // Takes the messages of the lookups, which are replaced by the wording given here.
    QString quiet;
    if (const QString owner = TextValue(kOwnerUnit); !owner.isEmpty()) {
        CCwPrj aux(-1);
        if (aux.LoadByCode(db, -1, &unit, owner, false, &quiet) != 1)
            return refuse(QStringLiteral("所属单位不存在，或非末级！"));
    }
    if (Category() != 5) {
        // A failed query must be told apart from a count of 0, or a database error would be
        // reported as a wrong bank.
        bool ok = false;
        const int banks = db->QueryInt(QStringLiteral("Select Count(*) From XmBank Where KNO=?"), QString(),
                                       {TextValue(kBank)}, &ok);
        if (!ok)
            return refuse(db->LastError());
        if (banks < 1)
            return refuse(QStringLiteral("行别不正确！"));
    }
    // Book 1 is double entry and book 2 single entry. An empty code is fine; a given one must
    // load, must not be tied to another module and must have no auxiliary groups.
    for (const auto& [id, book, label] : {std::tuple{kDoubleAccount, 1, u"复"}, std::tuple{kSingleAccount, 2, u"单"}}) {
        const QString code = TextValue(id);
        if (code.isEmpty())
            continue;
        CCwPrj account(book);
        const QString side = QString::fromUtf16(label);
        if (account.LoadByCode(db, book, &unit, code, false, &quiet) != 1)
            return refuse(QStringLiteral("对应") + side + QStringLiteral("式账科目不存在，或非末级！"));
        if (account.GetProperty(CCwPrj::P_INTERFACE) == 1)
            return refuse(QStringLiteral("对应") + side + QStringLiteral("式账科目已被别的模块所连接使用！"));
        if (account.GetAuxGroupCount() > 0)
            return refuse(QStringLiteral("对应") + side + QStringLiteral("式账科目不能带辅助核算！"));
    }
    if (record) {
        const CBk* old = dynamic_cast<const CBk*>(record);
        // A record of another type counts as unchanged, so the usage check is left out for it.
        const int before = old ? old->Category() : Category();
        const auto own = [](int c) { return c == 2 || c == 5; };
        // Moving between other parties' categories, such as 0 to 1, is free. Entering, leaving or
        // switching between 2 and 5 requires that the account is not used yet.
        if (before != Category() && (own(before) || own(Category()))) {
            QString captions;
            // The count runs on a copy of the earlier record, so it looks for the code as it was
            // and leaves the caller's record alone.
            const std::unique_ptr<CKxTab> probe(record->Clone());
            const int used = probe->CountCodeUse(db, variant, &captions);
            if (used < 0)
                return refuse(captions.isEmpty() ? QStringLiteral("不能读出该账户的使用情况！") : captions);
            if (used > 0)
                return refuse(QStringLiteral("该账户已经被使用，不能修改它的类别！"));
        }
    }
    return true;
}

bool CBk::CreateTable(CKxDatabase* db, int variant, const QString& table)
{
    const QString name = table.isEmpty() ? QStringLiteral("YsBank") : table;
    bool ok = false;
    const bool exists = db->TableExists(name, &ok);
    // Without this test a failed lookup would pass for a missing table and lead to an attempt to
    // create it.
    if (!ok)
        return false;
    if (!exists)
        return CKxTab::CreateTable(db, variant, name);
    const struct
    {
        const char* column;
        const char* add;
    } steps[] = {{"KDO", " Add KDO Char(30)"},
                 {"WH", " Add WH CHAR(30)"},
                 {"NT", " Add NT CHAR(255)"},
                 {"HDO", " Add HDO CHAR(14)"}};
    for (const auto& s : steps) {
        const QString column = QString::fromLatin1(s.column);
        if (db->ColumnExists(name, column))
            continue;
        // Existing rows hold null in a column just added, so it is filled with empty text at once.
        if (!db->Execute(QStringLiteral("Alter Table ") + name + QString::fromLatin1(s.add))
            || !db->Execute(QStringLiteral("Update ") + name + QStringLiteral(" Set ") + column + QStringLiteral("=''")))
            return false;
    }
    return true;
}

// Turns stored codes into text to show: names for bank, category and way, dotted dates, and the
// owner without its prefix. Other columns are left to the base class.
void CBk::GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1,
                       int reserved2) const
{
    switch (id) {
    case kBank:
        text = CXmBank::LookupName(db, TextValue(kBank));
        return;
    case kOpened:
    case kClosed:
        text = FormatDateRangeText(TextValue(id), QString(), QStringLiteral("."));
        return;
    case kOwnerUnit:
        text = TextValue(kOwnerUnit).mid(1);
        return;
    case kCategory:
        text = GetWayName(-1, Category());
        return;
    case kWay:
        text = GetWayName(0, Way());
        return;
    default:
        CKxTab::GetValueText(text, db, variant, id, separators, reserved1, reserved2);
    }
}

QString BuildOwnAccountWhere(int kind, const QString* unit)
{
    // The brackets make the unit condition that follows apply to both categories, since And binds
    // tighter than Or.
    const QString category = kind == 2 ? QStringLiteral("(jb='2' Or jb='5')") : QStringLiteral("jb='2'");
    return QStringLiteral(" Where ") + category + AppendUnitCondition(2, unit);
}

QString OwnAccountCategories(int kind)
{
    // Must name the same categories as BuildOwnAccountWhere, one character for each.
    return kind == 2 ? QStringLiteral("25") : QStringLiteral("2");
}

QStringList ListFundAccounts(CKxDatabase* db, const QString& categories, const QString& unit)
{
    QString where;
    // Each character is one category: "25" gives jb='2' Or jb='5'. At least one is needed, as an
    // empty text would leave empty brackets in the query.
    for (const QChar c : categories)
        where += (where.isEmpty() ? QString() : QStringLiteral(" Or ")) + QStringLiteral("jb='") + c + u'\'';
    QStringList columns[2];
    db->QueryStringColumns(QStringLiteral("Select KNO,NA From YsBank Where (") + where + u')'
                               + AppendUnitCondition(2, &unit) + QStringLiteral(" Order By KNO"),
                           columns, 2);
    QStringList entries;
    // Code and name are trimmed because fixed-width columns can return them padded, and the entry
    // has a single space between them.
    for (int i = 0; i < columns[0].size(); ++i)
        entries.append(columns[0][i].trimmed() + u' ' + columns[1][i].trimmed());
    return entries;
}

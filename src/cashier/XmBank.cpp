/*
 * Implements the bank table's record class: its columns, captions and rights, and the protection
 * of the low codes. One constant list of default banks feeds the record list, the insertion into a
 * database and the name lookup, so these agree on codes and names. IsDefaultCode goes by the
 * number alone and guards both deletion and modification.
 */
#include "XmBank.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRights.h"
#include "KxTransaction.h"
#include "SlipKind.h"

namespace {

// The codes are compared as text in LookupName and in the SQL, so the leading zero is part of
// them.
const struct
{
    const char* code;
    const char16_t* name;
} kDefaultBanks[] = {{"01", u"工行"}, {"02", u"建行"}, {"03", u"农行"}, {"04", u"中行"}, {"05", u"农村信用社"}};

} // namespace

CXmBank::CXmBank()
{
    InitValueArrays();
}

QString CXmBank::GetTableName(int) const
{
    return QStringLiteral("XmBank");
}

QString CXmBank::GetCaption(int) const
{
    return QStringLiteral("银行");
}

int CXmBank::GetOption(QObject*, int question) const
{
    // Questions 0 and 1 turn a user right into 1 or 0; a question without a case gets 0.
    switch (question) {
    case 0:
        return int(HasModuleRight(kCashierModule, QStringLiteral("70")));
    case 1:
        return int(HasModuleRight(kCashierModule, QStringLiteral("71")));
    case 2:
        return 1;
    case 10:
        return kCashierModule;
    case 11:
        return 27;
    case 12:
        return 583;
    case 13:
        return 554;
    default:
        return 0;
    }
}

QString CXmBank::GetTemplateWord(int, const QString& key) const
{
    static const char* const keys[] = {"##code@", "##rds@", "##father@", "##sub@", "##name@", "##numna@", "##imf@"};
    static const char16_t* const words[] = {u"代码", u"银行", u"父项", u"子项", u"行名", u"种", u"账务信息"};
    for (int i = 0; i < 7; ++i) {
        if (key == QLatin1String(keys[i]))
            return QString::fromUtf16(words[i]);
    }
    return QString();
}

int CXmBank::DeclareTextColumns(QStringList* defs) const
{
    // A null list asks just for the number of columns, which has to match the definitions appended
    // below.
    if (!defs)
        return 2;
    defs->append(QStringLiteral("KNO 代码 0 2 0 0 60 0 LEFT"));
    defs->append(QStringLiteral("NA 行名 0 60 0 0 300 1 LEFT"));
    return 2;
}

bool CXmBank::IsDefaultCode(const QString& code)
{
    // Covers the whole range up to 9, not just the codes in the list: "07" counts as a default
    // code although no default bank has it.
    return TextToInt(code) <= 9;
}

bool CXmBank::CanDelete(CKxDatabase*, int, QString* message)
{
    if (!IsDefaultCode(CodeValue()))
        return true;
    if (message)
        *message = QStringLiteral("代码序数小于10的是默认银行，不能删除！");
    return false;
}

bool CXmBank::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                                QString* message)
{
    // The general checks of the base class come first, and their refusal stands.
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    const auto refuse = [&](const char16_t* text) {
        if (message)
            *message = QString::fromUtf16(text);
        return false;
    };
    // Two codes are tested, with a message for each: that of `record`, when one is given, and then
    // this object's own. Both have to be 10 or higher.
    if (record && IsDefaultCode(record->CodeValue()))
        return refuse(u"代码序数小于10的是默认银行，不能操作！");
    if (IsDefaultCode(CodeValue()))
        return refuse(u"代码序数不能小于10！");
    return true;
}

int CXmBank::GetDefaultBanks(CKxTabArray& records)
{
    records.RemoveAll();
    CXmBank bank;
    for (const auto& b : kDefaultBanks) {
        // The same object is refilled for every bank, so it is cleared first to carry nothing over
        // from the one before.
        bank.ClearValues();
        bank.CodeValue() = QString::fromLatin1(b.code);
        bank.NameValue() = QString::fromUtf16(b.name);
        records.Add(bank);
    }
    return int(std::size(kDefaultBanks));
}

bool CXmBank::InsertDefaultBanks(CKxDatabase* db)
{
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (const auto& b : kDefaultBanks) {
        bool ok = false;
        const int present = db->QueryInt(QStringLiteral("Select Count(*) From XmBank Where KNO=?"), QString(),
                                         {QString::fromLatin1(b.code)}, &ok);
        // Tells a failed count from a count of 0; without it a read error would lead to an insert.
        if (!ok)
            return false;
        // A bank already there keeps its stored name, so the function can be run again.
        if (present > 0)
            continue;
        if (!db->Execute(QStringLiteral("Insert Into XmBank(KNO,NA) Values(?,?)"), QString(),
                         {QString::fromLatin1(b.code), QString::fromUtf16(b.name)}, CKxTab::kExecOptions))
            return false;
    }
    return tx.Commit();
}

QString CXmBank::LookupName(CKxDatabase* db, const QString& code)
{
    if (code.isEmpty())
        return QString();
    // The constant list wins over the table, so a different name stored under 01 to 05 is not
    // returned. "1" does not equal "01" and goes on to the query.
    for (const auto& b : kDefaultBanks) {
        if (code == QLatin1String(b.code))
            return QString::fromUtf16(b.name);
    }
    QStringList names[1];
    db->QueryStringColumns(QStringLiteral("Select NA From XmBank Where KNO=?"), QString(), {code}, names, 1);
    // If the query delivers no row, value(0) gives an empty text instead of reading past the end.
    return names[0].value(0).trimmed();
}

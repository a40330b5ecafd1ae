/*
 * Keeps the operators with their passwords and writes what each of them may do. Insert, update and
 * ChangePassword pass the password through ConvertPassword, which hashes it; CreateTable hashes
 * the readable ones of an older table, and VerifyPassword accepts both forms. PWR lists granted
 * functions, NOMENU lists withheld menu entries, and the 4000/1 rows of SysCsTab list granted
 * units, where having no row means every unit. The writers of rights ask for the administrator's
 * right before they change anything, except SetNewBookRights, which writes only while PWR is
 * empty.
 */
#include "KxOperaters.h"

#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDw.h"
#include "KxLogTask.h"
#include "KxPasswordHash.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "SysCsParam.h"

namespace {

// One unit-rights row: the operator may use the unit.
bool InsertUnitRightRow(CKxDatabase* db, const QString& operatorCode, const QString& unit)
{
    CSysCsParam row(db);
    // The unit goes into CsNa and the operator into CsVal, as CKxDw::AfterLoad reads them. An
    // empty unit is allowed: such a row grants nothing but marks the operator as restricted.
    row.Set(4000, 1, unit, operatorCode);
    return row.Insert(CKxTab::kExecOptions, true);
}

constexpr QChar kEmptyPasswordMark(u'\x07'); // older files: an empty password, or an encoded one
constexpr QChar kPlainPasswordMark(u'\x08'); // older files: the password in plain text follows

bool IsDigitsAndLetters(const QString& text)
{
    // The ranges are spelled out because letters outside ASCII have to fail. An empty text passes,
    // so an empty password is possible.
    for (const QChar c : text) {
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!ok)
            return false;
    }
    return true;
}

// The plain password of a form older files kept; false for one that cannot be read back.
bool LegacyPlainPassword(const QString& stored, QString& plain)
{
    if (stored.startsWith(kEmptyPasswordMark)) {
        plain.clear();
        // The mark alone means an empty password. Anything after it is the encoded form, which is
        // reported as unreadable.
        return stored.size() == 1;
    }
    plain = stored.startsWith(kPlainPasswordMark) ? stored.mid(1) : stored;
    return true;
}

} // namespace

// Used only for the shared blank record, from which the default constructor copies the layout and
// the blank values.
CKxOperaters::CKxOperaters(LayoutMaker)
{
    InitValueArrays();
}

const CKxOperaters& CKxOperaters::Blank()
{
    // Never destroyed: records may be made while the program ends.
    static const CKxOperaters* const blank = new CKxOperaters(LayoutMaker{});
    return *blank;
}

CKxOperaters::CKxOperaters() : CKxTab(Blank()) {}

QString CKxOperaters::GetTableName(int) const
{
    return QStringLiteral("OPR");
}

QString CKxOperaters::GetCaption(int) const
{
    return QStringLiteral("操作员");
}

int CKxOperaters::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        // Operators are the administrator's to change, as their rights are.
        return RequireRight(kAdministratorOnly, QString()) ? 1 : 0;
    case 11:
        return 10;
    case 12:
        return 549;
    case 13:
        return 514;
    case 20:
        return 1;
    default:
        return 0;
    }
}

QString CKxOperaters::GetTemplateWord(int, const QString& key) const
{
    return TemplateWordOf(key, {u"代码", u"操作员", u"父项", u"子项", u"操作员姓名", u"个", u"关联信息"});
}

bool CKxOperaters::NeedsExclusiveUse(int) const
{
    return true;
}

int CKxOperaters::DeclareTextColumns(QStringList* defs) const
{
    // The 3 has to equal the number of lines appended below.
    if (!defs)
        return 3;
    defs->append(QStringLiteral("OPNO 代码 0 3 0 0 60 0 LEFT"));
    defs->append(QStringLiteral("NA 姓名 0 8 0 0 60 1 LEFT"));
    // Wide enough for the stored form of a password; never shown in lists.
    defs->append(QStringLiteral("PSD 密码 0 %1 0 0 0 2 LEFT").arg(kPasswordWidth));
    return int(defs->size());
}

QString CKxOperaters::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("3");
    if (flags)
        *flags = CODE_DIGITS | CODE_LEVELS | CODE_LEVEL_BY_LEN | CODE_FIXED_WIDTH;
    return QStringLiteral("OPNO");
}

int CKxOperaters::GetReferenceAction(int, const QString& table) const
{
    return table.compare(QLatin1String("PWR"), Qt::CaseInsensitive) == 0 ? 3 : 2;
}

bool CKxOperaters::CanDelete(CKxDatabase*, int, QString* message)
{
    // The code alone decides; the operator's name plays no part.
    if (CodeValue() != QLatin1String("101"))
        return true;
    if (message)
        *message = QStringLiteral("代码为101的操作员是系统管理员，不能删除！");
    return false;
}

namespace {

// An older OPR: room for the stored form, and every password it kept readable replaced by
// its hash, in one transaction. The hashes are bound: no statement text that could reach a
// message or the log holds one.
bool UpgradeStoredPasswords(CKxDatabase* db, const QString& table)
{
    int width = 0;
    // Without a password column there is nothing to upgrade, which counts as success.
    if (!db->ColumnExists(table, QStringLiteral("PSD"), &width))
        return true;
    // The width comes first, since a hash would not fit into the older column.
    if (width < CKxOperaters::kPasswordWidth
        && !db->ChangeColumnWidth(table, QStringLiteral("PSD"), CKxOperaters::kPasswordWidth))
        return false;
    QStringList rows[2];
    bool read = true;
    // The rows are all read into memory before the first update. The flag tells a failed query
    // from a table without operators.
    const int n = db->QueryStringColumns(QStringLiteral("Select rtrim(OPNO),rtrim(PSD) From %1").arg(table), QString(),
                                         QVariantList(), rows, 2, &read);
    if (!read)
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (int i = 0; i < n; ++i) {
        QString plain;
        // Rows already hashed are passed over, so a repeated call changes nothing. Passwords that
        // cannot be read back stay as they are.
        if (KxIsPasswordHash(rows[1].at(i)) || !LegacyPlainPassword(rows[1].at(i), plain))
            continue;
        // Upper case here as in ConvertPassword and VerifyPassword: "abc1" is hashed as "ABC1".
        // Hashed as it stood, it would no longer match what the operator types.
        const QString hash = KxHashPassword(MakeUpperCopy(plain));
        // An empty hash means that hashing failed. Leaving before the commit gives up the whole
        // upgrade, not just this row.
        if (hash.isEmpty()
            || !db->Execute(QStringLiteral("Update %1 Set PSD=? Where OPNO=?").arg(table), QString(),
                            QVariantList{hash, rows[0].at(i)}, CKxTab::kExecOptions, true))
            return false;
    }
    return tx.Commit();
}

} // namespace

bool CKxOperaters::CreateTable(CKxDatabase* db, int variant, const QString& table)
{
    const QString name = table.isEmpty() ? GetTableName(variant) : table;
    // An existing operator table is upgraded, a missing one is created by the base class; the
    // rights tables follow only when that succeeded.
    if (!(db->TableExists(name) ? UpgradeStoredPasswords(db, name) : CKxTab::CreateTable(db, variant, name)))
        return false;
    // Each table with its index, or neither.
    const auto create = [db](const QString& table, const QString& sql, const QString& index) {
        // A table that exists is left alone and its index is not looked for; the shared
        // transaction is what keeps a table from being made without one.
        if (db->TableExists(table))
            return true;
        CKxTransaction tx(db);
        return tx.IsActive() && db->ExecuteWithOptions(sql, QString(), kExecOptions, true)
            && db->ExecuteWithOptions(index, QString(), kExecOptions, true) && tx.Commit();
    };
    // "Long" is the file dialect's word, which the database layer turns into each engine's type.
    return create(QStringLiteral("PWR"), QStringLiteral("CREATE TABLE PWR(OPNO CHAR(3),PWR CHAR(4))"),
                  QStringLiteral("CREATE INDEX PWR ON PWR(OPNO)"))
        && create(QStringLiteral("NOMENU"),
                  db->IsServer() ? QStringLiteral("CREATE TABLE NOMENU(OPNO CHAR(3),nTyp INT,nFlag INT,nForm INT)")
                                 : QStringLiteral("CREATE TABLE NOMENU(OPNO CHAR(3),nTyp Long,nFlag Long,nForm Long)"),
                  QStringLiteral("CREATE INDEX NOMENU ON NOMENU(OPNO)"));
}

bool CKxOperaters::InsertRecord(CKxDatabase* db, int variant, int options)
{
    // A password that cannot be converted stops the insert before the database is touched.
    // Afterwards the object itself holds the hash, so saving it again converts nothing.
    return ConvertPassword(true) && CKxTab::InsertRecord(db, variant, options);
}

bool CKxOperaters::UpdateRecord(CKxDatabase* db, int variant, const CKxTab& stored, int options)
{
    return ConvertPassword(true) && CKxTab::UpdateRecord(db, variant, stored, options);
}

QString& CKxOperaters::PasswordValue()
{
    return TextValue(FindColumn(QStringLiteral("PSD")));
}

bool CKxOperaters::ConvertPassword(bool encode)
{
    // There is no way back from a hash, so a request to decode is refused.
    if (!encode)
        return false;
    QString& password = PasswordValue();
    // A record loaded from the table already carries its hash. Hashing that again on an update of,
    // say, the name would make the password unusable.
    if (KxIsPasswordHash(password))
        return true;
    const QString upper = MakeUpperCopy(password);
    if (!IsDigitsAndLetters(upper)) {
        // The password itself is never shown.
        KxMessageBox(QStringLiteral("操作员(%1)的密码中有非法字符！").arg(CodeValue()), MB_OK | MB_ICONHAND);
        return false;
    }
    const QString hash = KxHashPassword(upper);
    // On failure the field keeps the text it had, and the callers do not save.
    if (hash.isEmpty())
        return false;
    password = hash;
    return true;
}

bool CKxOperaters::VerifyPassword(const QString& typed) const
{
    const QString stored = TextValue(FindColumn(QStringLiteral("PSD")));
    const QString upper = MakeUpperCopy(typed);
    // The typed text is compared in upper case because the hash was made from upper case; letter
    // case does not count in a password.
    if (KxIsPasswordHash(stored))
        return KxVerifyPasswordHash(stored, upper);
    QString plain;
    // A stored form that cannot be read back matches nothing, not even an empty entry.
    return LegacyPlainPassword(stored, plain) && MakeUpperCopy(plain) == upper;
}

bool CKxOperaters::ChangePassword(const QString& operatorCode, const QString& password, CKxDatabase* db)
{
    // An operator changes his own password; only the administrator changes another's.
    QString reason;
    if (operatorCode != KxContext().GetOperatorCode() && !RequireRight(kAdministratorOnly, QString(), &reason)) {
        KxMessageBox(reason, MB_OK | MB_ICONERROR);
        return false;
    }
    // A scratch record that serves for the character check and the hash. Its code is set because
    // the message about bad characters names the operator. The record is not saved: the statement
    // below changes PSD alone.
    CKxOperaters op;
    op.CodeValue() = operatorCode;
    op.PasswordValue() = password;
    if (!op.ConvertPassword(true))
        return false;
    // The hash is bound, so that a failing statement's text shown or logged never holds it.
    return db->Execute(QStringLiteral("Update OPR Set PSD=? Where OPNO=?"), QString(),
                       QVariantList{op.PasswordValue(), operatorCode}, kExecOptions, true);
}

// ----- Rights ---------------------------------------------------------------------------

namespace {

// The writers of rights are the administrator's; a refusal is said and changes nothing.
bool AdministratorMayWrite()
{
    QString reason;
    if (RequireRight(kAdministratorOnly, QString(), &reason))
        return true;
    KxMessageBox(reason, MB_OK | MB_ICONERROR);
    return false;
}

// Deletes the operator's rows of the condition and, granting, writes every code; one
// transaction.
bool WriteFunctionRights(bool grant, const QString& operatorCode, const QString& condition,
                         const QVariantList& conditionValues, const QStringList& codes, CKxDatabase* db)
{
    CKxTransaction tx(db);
    // Deleting first keeps a repeated grant from doubling the rows that the condition covers. An
    // empty condition deletes every function right of the operator.
    bool ok = tx.IsActive()
        && db->Execute(QStringLiteral("Delete From PWR Where OPNO=?") + condition, QString(),
                       QVariantList{operatorCode} + conditionValues, CKxTab::kExecOptions, true);
    // When rights are withdrawn the loop does not run, and the deletion is the whole change.
    for (int i = 0; ok && grant && i < codes.size(); ++i)
        ok = db->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values(?,?)"), QString(),
                         QVariantList{operatorCode, codes.at(i)}, CKxTab::kExecOptions, true);
    return ok && tx.Commit();
}

} // namespace

bool SetNewBookRights(const QStringList& operatorCodes, CKxDatabase* db)
{
    bool counted = true;
    // A failed count must not pass for an empty table. A single row for any operator is enough to
    // stop here, so rights already given are not replaced.
    const int rows = db->CountRecords(QStringLiteral("PWR"), QString(), QString(), &counted);
    if (!counted || rows != 0)
        return false;
    QStringList codes, names;
    CollectModuleRights(codes, names);
    // Each code becomes one row per operator, so a code named twice would be stored twice.
    codes.removeDuplicates();
    // This transaction encloses the one that WriteFunctionRights opens for each operator, so that
    // either all operators get their rights or none does; CKxTransaction has to bear such nesting.
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (const QString& op : operatorCodes) {
        if (!WriteFunctionRights(true, op, QString(), QVariantList(), codes, db))
            return false;
    }
    return tx.Commit();
}

bool SetFunctionRights(bool grant, const QString& operatorCode, const QString& key, const QString& name,
                       CKxDatabase* db)
{
    if (!AdministratorMayWrite())
        return false;
    QStringList codes;
    QString condition;
    QVariantList conditionValues;
    QString scope = name;
    // The length of the key sets the scope: "0602" is one right, "06" a whole module, an empty key
    // everything. Any other length is refused before a row is touched.
    if (key.size() == 4) {
        codes.append(key);
        condition = QStringLiteral(" And PWR=?");
        conditionValues.append(key);
    } else if (key.size() == 2) {
        if (CKxDataType* module = FindModuleDataType(key.toInt(), false)) {
            QStringList rights, names;
            module->GetFunctionRights(rights, names);
            // A module may name its rights with or without its own number: "02" in module "06"
            // becomes "0602", and a longer code is taken as it stands.
            for (const QString& right : std::as_const(rights))
                codes.append(right.size() == 2 ? key + right : right);
        }
        condition = QStringLiteral(" And Left(PWR,2)=?");
        conditionValues.append(key);
    } else if (key.isEmpty()) {
        // The condition stays empty here, so the deletion takes in every right of the operator.
        // The caller's name is replaced in the log by the word for "all".
        QStringList names;
        CollectModuleRights(codes, names);
        scope = QStringLiteral("全部");
    } else {
        return false;
    }
    codes.removeDuplicates();

    if (!WriteFunctionRights(grant, operatorCode, condition, conditionValues, codes, db))
        return false;
    // Logged only after the commit, so that the log tells of no change that failed.
    CKxLogTask(0, 10,
               (grant ? QStringLiteral("授予") : QStringLiteral("收回")) + QStringLiteral("操作员“%1”").arg(operatorCode)
                   + scope + QStringLiteral("权限"));
    return true;
}

bool SetUnitRights(int mode, int grant, const QString& operatorCode, const QString& unit, CKxDatabase* db)
{
    if (grant != 0 && grant != 1)
        return false;
    if (!AdministratorMayWrite())
        return false;
    // The common end of the deletions and the counts below, so that they speak of the same rows.
    const QString rows = QStringLiteral(" From SysCsTab Where Cs=4000 And CsN=1 And CsVal=")
        + KxSqlLiteral(operatorCode, db);
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    QString note;
    bool ok = true;
    // In a mode other than 2, deleting the rows is what grants every unit, because an operator
    // without rows is unrestricted. The value of grant plays no part here.
    if (mode != 2) {
        ok = db->ExecuteWithOptions(QStringLiteral("Delete") + rows, QString(), CKxTab::kExecOptions, true);
        note = QStringLiteral("授予操作员“%1”全部单位权限").arg(operatorCode);
    } else {
        CKxDw units;
        CKxTabArray leaves;
        bool counted = true;
        // The rows are counted only when a right is withdrawn. When granting, the query is skipped
        // and counted stays true.
        const bool noRows = !grant && db->QueryInt(QStringLiteral("Select Count(*)") + rows, QString(), QVariantList(),
                                                   &counted) == 0;
        if (!counted)
            return false;
        // With leaf units 01, 02 and 03 and an operator without rows, withdrawing 02 first writes
        // all three rows and then deletes that of 02, which leaves 01 and 03. Without this step
        // there would be nothing to delete.
        if (noRows) {
            // The implicit right to every unit becomes explicit before one is taken away.
            units.LookupUnit(QString(), CKxTab::MATCH_LEAVES, &leaves, nullptr);
            for (int i = 0; ok && i < leaves.GetSize(); ++i)
                ok = InsertUnitRightRow(db, operatorCode, leaves[i].CodeValue());
        }
        // The prefix takes in the unit and its sub-units. It is deleted before a grant too, so
        // that granting twice does not double the rows.
        ok = ok
            && db->ExecuteWithOptions(QStringLiteral("Delete") + rows + QStringLiteral(" And CsNa Like ") + KxLikePrefix(unit, db),
                           QString(), CKxTab::kExecOptions, true);
        if (ok && grant) {
            // Only leaves get rows, as only leaves are evaluated in CKxDw::GetOperatorUnitRights:
            // granting 01 with the sub-units 0101 and 0102 writes those two. The list is still
            // empty here, because the step above fills it only when withdrawing.
            units.LookupUnit(unit, CKxTab::MATCH_LEAVES, &leaves, nullptr);
            for (int i = 0; ok && i < leaves.GetSize(); ++i)
                ok = InsertUnitRightRow(db, operatorCode, leaves[i].CodeValue());
        }
        // Without any row the operator would be free to use every unit again.
        if (ok && !grant) {
            // The query reports its own failure through ok, so a count that could not be read is
            // not taken for zero.
            const int left = db->QueryInt(QStringLiteral("Select Count(*)") + rows, QString(), QVariantList(), &ok);
            // The row with an empty unit matches no unit's code, yet it keeps the operator off the
            // list of free operators that CKxDw::AfterLoad makes.
            if (ok && left == 0)
                ok = InsertUnitRightRow(db, operatorCode, QString());
        }
        note = (grant ? QStringLiteral("授予") : QStringLiteral("收回"))
            + QStringLiteral("操作员“%1”单位“%2”的权限").arg(operatorCode, unit);
    }
    // The note is written to the log only after the commit.
    if (!ok || !tx.Commit())
        return false;
    CKxLogTask(0, 10, note);
    return true;
}

bool SetMenuRight(CKxDatabase* db, bool allowed, const QString& operatorCode, int type, int flag, int form)
{
    if (!AdministratorMayWrite())
        return false;
    const QVariantList row{operatorCode, type, flag, form};
    CKxTransaction tx(db);
    // The table holds what is forbidden, so deleting the row allows the entry and inserting it
    // withholds the entry. The deletion runs in both cases, which keeps a second refusal from
    // adding a second row.
    bool ok = tx.IsActive()
        && db->Execute(QStringLiteral("Delete From NoMenu Where Opno=? And nTyp=? And nFlag=? And nForm=?"), QString(),
                       row, CKxTab::kExecOptions, true);
    if (ok && !allowed)
        ok = db->Execute(QStringLiteral("Insert Into NOMENU(OPNO,nTyp,nFlag,nForm) Values(?,?,?,?)"), QString(), row,
                         CKxTab::kExecOptions, true);
    return ok && tx.Commit();
}

int LookupOperator(const QString& code, const CKxTabArray* operators, int matchMode, CKxTabArray* result)
{
    CKxOperaters op;
    // Without a list of its own the caller searches the shared operator list.
    return op.FindInRecords(code, operators ? operators : &KxTabState().Operators(), matchMode, result);
}

QString GetOperatorName(const QString& code)
{
    CKxOperaters op;
    // Searches through a record of its own and not through LookupOperator, whose record is gone
    // when it returns: the name is read from op after the search. A code that is not found is
    // returned itself, so the caller still has something to show.
    if (op.FindInRecords(code, &KxTabState().Operators(), CKxTab::MATCH_KEY, nullptr) > 0)
        return op.NameValue();
    return code;
}

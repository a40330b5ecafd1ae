// Operators authorised per record: a table that names an operator column keeps the codes of
// the operators who may use each record in TABOPR, one row per record and operator. A
// record without rows is open to every operator. Operators are matched as whole codes.

#include "KxTab.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxOperaters.h"
#include "KxSqlText.h"
#include "KxTabLayout.h"
#include "KxTabState.h"
#include "KxText.h"
#include "KxUnitServices.h"

#include <QHash>

// Each field is trimmed and compared in full: the list "01; 012" has "01" and "012" but not "1".
// An empty code is never found, even if the list has empty fields.
bool CKxTab::ListHasCode(const QString& list, const QString& code)
{
    if (code.isEmpty())
        return false;
    const int n = CountDelimitedFields(list, u';');
    for (int i = 0; i < n; ++i) {
        if (TrimChars(GetDelimitedField(list, i, u';')) == code)
            return true;
    }
    return false;
}

namespace {

// The codes of every operator of the application's operator list, joined with ";".
QString AllOperatorCodes(int* count)
{
    QStringList codes;
    for (const CKxTab& op : KxTabState().Operators())
        codes.append(op.CodeValue());
    if (count)
        *count = int(codes.size());
    return codes.join(u';');
}

} // namespace

// Removes the rows of the current record, found by table name and code. For a unit-restricted
// table the unit condition is added only when the record has a unit; with an empty unit the rows
// of every unit go.
bool CKxTab::DeleteRecordOperators(CKxDatabase* db, int variant)
{
    QString sql = QStringLiteral("Delete From TABOPR Where TNA=? And KNO=?");
    const QString unit = UnitValue();
    if (IsUnitRestricted() && !unit.isEmpty())
        sql += AppendUnitTreeCondition(2, &unit, QStringLiteral("HDO"));
    return db->Execute(sql, QString(), QVariantList{GetTableName(variant), CodeValue()}, kExecOptions, true);
}

// Replaces the record's rows: deleting first keeps a repeated save from piling up the same
// operators. The delete runs even if the table has no operator column. No transaction is opened
// here, so a failed insert leaves the undoing of the earlier steps to the caller.
bool CKxTab::SaveRecordOperators(CKxDatabase* db, int variant)
{
    if (!DeleteRecordOperators(db, variant))
        return false;
    const int column = GetOperatorColumn(variant);
    if (column < 0)
        return true;
    const QString unit = IsUnitRestricted() ? UnitValue() : QString();
    const QString table = GetTableName(variant);
    const QString code = CodeValue();
    const QString list = TextValue(column);
    const int n = CountDelimitedFields(list, u';');
    for (int i = 0; i < n; ++i) {
        const QString op = TrimChars(GetDelimitedField(list, i, u';'));
        if (op.isEmpty())
            continue;
        // A null QString can reach the database as NULL, which a condition such as HDO='' does not
        // match, so an explicit empty text is bound instead.
        if (!db->Execute(QStringLiteral("Insert Into TABOPR(HDO,TNA,KNO,OPR) Values(?,?,?,?)"), QString(),
                         QVariantList{unit.isNull() ? QStringLiteral("") : unit, table, code, op}, kExecOptions, true))
            return false;
    }
    return true;
}

// Fills two parallel lists, with codes[i] and operators[i] from the same row, and returns the row
// count. An empty `code` asks for the rows of all records of the table. Both lists are cleared
// first, so a table without an operator column yields empty ones.
int CKxTab::QueryRecordOperators(CKxDatabase* db, int variant, const QString& unit, const QString& code,
                                 QStringList& codes, QStringList& operators)
{
    codes.clear();
    operators.clear();
    if (GetOperatorColumn(variant) < 0)
        return 0;
    QString sql = QStringLiteral("Select rtrim(KNO),rtrim(OPR) From TABOPR Where TNA=%1")
                      .arg(KxSqlLiteral(GetTableName(variant), db));
    if (!code.isEmpty())
        sql += QStringLiteral(" And KNO=") + KxSqlLiteral(code, db);
    if (IsUnitRestricted())
        sql += AppendUnitCondition(2, &unit, QStringLiteral("HDO"));
    QStringList lists[2];
    const int rows = db->QueryStringColumns(sql, lists, 2);
    codes = lists[0];
    operators = lists[1];
    return rows;
}

// Builds the current record's operator text from rows that may belong to several records. Codes
// "01", "02", "01" with operators "a", "b", "c" give record "01" the text "a;c" and the result 2.
// Without a matching row the text becomes the full operator list, which is how an open record is
// represented.
int CKxTab::SetOperatorText(int variant, const QStringList& codes, const QStringList& operators)
{
    const int column = GetOperatorColumn(variant);
    if (column < 0)
        return 0;
    QString& text = TextValue(column);
    text.clear();
    const QString code = CodeValue();
    int count = 0;
    for (int i = 0; i < codes.size() && i < operators.size(); ++i) {
        if (codes.at(i) != code)
            continue;
        if (!text.isEmpty())
            text += u';';
        text += operators.at(i);
        ++count;
    }
    if (count > 0)
        return count;
    text = AllOperatorCodes(&count);
    return count;
}

// Fills the operator column of a whole array with a single query instead of one per record.
// Records without rows get the full operator list, as in SetOperatorText.
void CKxTab::LoadRecordOperators(CKxDatabase* db, int variant, const QString& unit, CKxTabArray& records)
{
    const int column = GetOperatorColumn(variant);
    if (column < 0)
        return;
    QStringList codes, operators;
    QueryRecordOperators(db, variant, unit, QString(), codes, operators);
    // One pass over the rows, then one look-up per record.
    QHash<QString, QString> byCode;
    for (int i = 0; i < codes.size() && i < operators.size(); ++i) {
        QString& text = byCode[codes.at(i)];
        if (!text.isEmpty())
            text += u';';
        text += operators.at(i);
    }
    const QString everyone = AllOperatorCodes(nullptr);
    for (CKxTab& r : records) {
        const auto it = byCode.constFind(r.CodeValue());
        r.TextValue(column) = it != byCode.constEnd() ? it.value() : everyone;
    }
    // The current record ends up as the last one of the array, with its operator text already
    // filled in.
    if (!records.IsEmpty())
        CopyValuesFrom(records.Last());
}

void CKxTab::LoadCurrentOperators(CKxDatabase* db, int variant)
{
    const QString unit = IsUnitRestricted() ? UnitValue() : QString();
    QStringList codes, operators;
    QueryRecordOperators(db, variant, unit, CodeValue(), codes, operators);
    SetOperatorText(variant, codes, operators);
}

// Every listed operator must exist; an empty list passes. The column is rewritten from the split
// codes only after all were found, so a refusal leaves the text as entered.
bool CKxTab::CheckRecordOperators(int variant, QString* message)
{
    const int column = GetOperatorColumn(variant);
    if (column < 0)
        return true;
    QStringList codes;
    SplitText(TextValue(column), codes, u';', QChar(), false, true);
    for (const QString& code : std::as_const(codes)) {
        if (LookupOperator(code, nullptr, MATCH_KEY, nullptr) < 1) {
            if (message)
                *message = ExpandTemplateText(variant, QStringLiteral("此##rds@的授权操作员“%1”不存在！").arg(code));
            return false;
        }
    }
    TextValue(column) = JoinStringArray(codes, QStringLiteral(";"));
    return true;
}

// Only the column text is read, not the database, so the records need their operators filled in
// first, for example by LoadRecordOperators. An empty `operatorCode` means the operator of the
// current context.
void CKxTab::FilterAuthorisedRecords(int variant, CKxTabArray& records, const QString& operatorCode)
{
    const int column = GetOperatorColumn(variant);
    if (column < 0)
        return;
    const QString op = operatorCode.isEmpty() ? KxContext().GetOperatorCode() : operatorCode;
    bool named = false;
    for (const CKxTab& r : records) {
        if (ListHasCode(r.TextValue(column), op)) {
            named = true;
            break;
        }
    }
    // An operator named on no record sees every record.
    if (!named)
        return;
    std::vector<bool> keep;
    for (const CKxTab& r : records)
        keep.push_back(ListHasCode(r.TextValue(column), op));
    records.KeepFlagged(keep);
}

// Reloads the operators of the current record, which overwrites its column text, and then looks
// for the code in them. A record without rows therefore admits just the operators of the
// application's list. A null pointer means the current operator, while a pointer to an empty code
// is refused.
bool CKxTab::IsAuthorisedOperator(CKxDatabase* db, int variant, bool, bool, const QString* operatorCode)
{
    const int column = GetOperatorColumn(variant);
    if (column < 0)
        return true;
    LoadCurrentOperators(db, variant);
    const QString op = operatorCode ? *operatorCode : KxContext().GetOperatorCode();
    return ListHasCode(TextValue(column), op);
}

// The values of user-defined card fields (additional information of accounts and items) and
// the card topics.

#include "LedgerSums.h"

#include "BookCardField.h"
#include "FormDefinition.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "SysCsParam.h"

#include <cmath>

// Keeps the values of user-defined card fields, one row per filled field, in a table for each set,
// and removes card topics. Loading starts from the field definitions and lays the stored rows over
// them, so a caller gets an entry for every field. Saving compares the definitions again, then
// deletes the card's rows and inserts the filled ones in one transaction. An empty unit stands for
// the current one, and failed reads are reported apart from empty results so that a save cannot
// replace values nobody has seen.
void CBookCardValue::Clear()
{
    HDO = GetCurrentUnitCode();
    KNO.clear();
    rn = 0;
    lb = 0;
    sv.clear();
    dv = 0;
}

// The sign of the set is part of the name: 3 gives BookCard3 and -3 gives BookCard3_.
QString CBookCardValue::GetTableName(int set)
{
    return QStringLiteral("BookCard%1").arg(qAbs(set)) + (set < 0 ? QStringLiteral("_") : QString());
}

bool CBookCardValue::CreateTables(CKxDatabase* db, int set)
{
    if (!CBookCardField::CreateTable(db, set))
        return false;
    const QString table = GetTableName(set);
    bool ok = true;
    // An existing table is a success; a check that failed is not, and nothing is created on the
    // strength of it.
    if (db->TableExists(table, &ok) || !ok)
        return ok;
    const QString sql = QStringLiteral("CREATE TABLE ") + table
                        + QStringLiteral("(HDO CHAR(14),KNO Char(30),rn Long,lb Char(1),sv Char(255),dv Double)");
    // The same statement in the server's types. The replacement runs over the whole text, so a new
    // column whose name contains Long or Double would be changed too.
    QString server = sql;
    server.replace(QStringLiteral("Long"), QStringLiteral("INT")).replace(QStringLiteral("Double"), QStringLiteral("Numeric(18,6)"));
    return db->Execute(sql, server) && db->Execute(QStringLiteral("CREATE INDEX ") + table + QStringLiteral(" ON ") + table
                                                   + QStringLiteral("(KNO)"));
}

// Returns 0 both for no rows and for a failed query; ok is what tells them apart. The list is
// cleared in either case.
int CBookCardValue::LoadWhere(CKxDatabase* db, int set, const QString& where, QList<CBookCardValue>* values,
                              const QVariantList& params, bool* ok)
{
    values->clear();
    CKxRecordset rs(1, 1, 4, db);
    const bool opened = rs.Open(QStringLiteral("Select rn,dv,rtrim(HDO),rtrim(KNO),rtrim(sv),rtrim(lb) From ")
                                    + GetTableName(set) + u' ' + where + QStringLiteral(" Order by RN"),
                                QString(), params);
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CBookCardValue v;
        v.rn = rs.GetInt(0);
        v.dv = rs.GetDouble(0);
        v.HDO = rs.GetString(0);
        v.KNO = rs.GetString(1);
        v.sv = rs.GetString(2);
        v.lb = TextToInt(rs.GetString(3));
        values->append(v);
    }
    return int(values->size());
}

// Matches by prefix, so the values of sub-codes come along. A caller that wants one card must
// compare KNO itself, as LoadCardValues does.
int CBookCardValue::LoadForCode(CKxDatabase* db, int set, const QString& code, const QString& unit,
                                QList<CBookCardValue>* values, bool* ok)
{
    const QString u = unit.isEmpty() ? GetCurrentUnitCode() : unit;
    return LoadWhere(db, set, QStringLiteral("Where KNO Like ") + KxLikePrefix(code, db) + AppendUnitCondition(2, &u),
                     values, QVariantList(), ok);
}

int CBookCardValue::LoadCardValues(CKxDatabase* db, int set, const QString& card, const QString& unit,
                                   QList<CBookCardValue>* values, bool* ok)
{
    values->clear();
    if (ok)
        *ok = false;
    QList<CBookCardField> fields;
    bool read = false;
    const int n = CBookCardField::LoadCard(db, set, card, &fields, &read);
    if (!read)
        return 0;
    QList<CBookCardValue> stored;
    const QString u = unit.isEmpty() ? GetCurrentUnitCode() : unit;
    LoadForCode(db, set, card, u, &stored, &read);
    // Values that could not be read are not empty fields: a save from them would wipe the card.
    if (!read)
        return 0;
    // The result follows the definitions in number and order. A stored row whose field is no
    // longer defined is passed over.
    for (int i = 0; i < n; ++i) {
        CBookCardValue v;
        for (const CBookCardValue& s : stored) {
            // A sub-code's values stay on its own card.
            if (s.rn == fields.at(i).rn && s.KNO == card) {
                v = s;
                break;
            }
        }
        // Set for every field, so that one with nothing stored also knows its card and number. The
        // type comes from the definition, not from the stored row.
        v.HDO = u;
        v.KNO = card;
        v.rn = fields.at(i).rn;
        v.lb = fields.at(i).lb;
        // Types up to Amount are numbers kept in dv. They are given as text in sv as well, because
        // SaveCardValues reads numbers back from there.
        if (v.lb <= CBookCardField::Amount)
            v.sv = DoubleToText(v.dv);
        values->append(v);
    }
    if (ok)
        *ok = true;
    return n;
}

// Changes the caller's values while saving: identity and type are set from the fields, and numbers
// are parsed from sv, which is then emptied.
bool CBookCardValue::SaveCardValues(CKxDatabase* db, int set, const QString& card, const QList<CBookCardField>& fields,
                                    const QString& unit, QList<CBookCardValue>& values, QString* message)
{
    // Puts the reason where the caller wants it, or shows it when no message pointer is given. It
    // returns false so that each refusal is a single return.
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        else
            KxError(text);
        return false;
    };
    QList<CBookCardField> now;
    bool read = false;
    const int n = CBookCardField::LoadCard(db, set, card, &now, &read);
    // Definitions that could not be read are not "no fields": the stored values stay.
    if (!read)
        return refuse(db->LastError().isEmpty() ? QStringLiteral("读取附加信息主题失败！") : db->LastError());
    // Values are tied to fields by position. If a field was added, removed or altered since the
    // caller loaded them, a value could end up under the wrong field.
    bool same = n == fields.size();
    for (int i = 0; same && i < n; ++i)
        same = !now.at(i).Differs(fields.at(i));
    if (!same)
        return refuse(QStringLiteral("主题定义发生了变化，不能保存客户信息！"));
    const QString u = unit.isEmpty() ? GetCurrentUnitCode() : unit;
    CKxTransaction tx(db);
    // Field -1 means all fields, and sub-codes are left alone, so exactly this card's rows in this
    // unit are replaced.
    if (!tx.IsActive() || !DeleteBookCardValues(db, set, card, &u, -1, false))
        return refuse(db->LastError());
    for (int i = 0; i < n && i < values.size(); ++i) {
        CBookCardValue& v = values[i];
        v.HDO = u;
        v.KNO = card;
        v.rn = fields.at(i).rn;
        v.lb = fields.at(i).lb;
        bool store = false;
        if (v.lb > CBookCardField::Amount) {
            // An empty field is stored as no row at all. Since the old rows are already deleted,
            // clearing a field in the form removes its value.
            store = !TrimChars(v.sv, QStringLiteral(" \t\r\n")).isEmpty();
        } else {
            // Rounding comes before the test for zero. With two digits 12.346 is stored as 12.35,
            // while 0.004 becomes 0 and is not stored.
            v.dv = RoundDouble(TextToDouble(v.sv), fields.at(i).GetDigits());
            v.sv.clear();
            store = std::fabs(v.dv) >= 1e-7;
        }
        if (store && !v.Insert(db, set))
            return refuse(db->LastError());
    }
    if (!tx.Commit())
        return refuse(db->LastError());
    return true;
}

// Each row uses one of its two value columns: text rows have dv at 0, number rows have sv empty.
bool CBookCardValue::Insert(CKxDatabase* db, int set) const
{
    const bool text = lb > CBookCardField::Amount;
    return db->Execute(QStringLiteral("Insert Into ") + GetTableName(set) + QStringLiteral("(rn,dv,HDO,KNO,sv,lb) Values(?,?,?,?,?,?)"),
                       QString(), QVariantList{rn, text ? 0.0 : dv, HDO, KNO, text ? sv : QString(), QString::number(lb)},
                       128, false);
}

// With sub-codes both code and unit are widened, the code to a prefix and the unit to its tree;
// without them both are matched exactly. A negative field takes all fields.
bool DeleteBookCardValues(CKxDatabase* db, int set, const QString& code, const QString* unit, int field, bool withSubCodes)
{
    QString sql = QStringLiteral("Delete From ") + CBookCardValue::GetTableName(set) + QStringLiteral(" Where KNO")
                  + (withSubCodes ? QStringLiteral(" Like ") + KxLikePrefix(code, db) : u'=' + KxSqlLiteral(code, db));
    if (field >= 0)
        sql += QStringLiteral(" And RN=") + QString::number(field);
    sql += withSubCodes ? AppendUnitTreeCondition(2, unit) : AppendUnitCondition(2, unit);
    return db->ExecuteWithOptions(sql, QString(), 128, false);
}

// Topics of a module are kept in SysCsTab under the group module * 10 + 4001, so module 2 uses
// 4021. If a topic occurs twice the higher number is returned.
int FindParamNumber(CKxDatabase* db, int module, const QString& topic)
{
    return db->QueryIntAndCount(QStringLiteral("max(CsN) From SysCsTab Where Cs=? And CsVal=?"), QString(),
                                QVariantList{module * 10 + 4001, topic});
}

int GetLastParamNumber(CKxDatabase* db, int module)
{
    return db->QueryIntAndCount(QStringLiteral("max(CsN) From SysCsTab Where Cs=?"), QString(),
                                QVariantList{module * 10 + 4001});
}

bool DeleteCardTopic(CKxDatabase* db, int module, const QString& topic, bool deleteParam)
{
    const int number = FindParamNumber(db, module, topic);
    // A topic that is not found counts as already deleted.
    if (number <= 0)
        return true;
    const int group = module * 10 + 4001;
    CKxTransaction tx(db);
    CSysCsParam param(db);
    // The parameter and its form definition go together or not at all, as the commit is reached
    // only when both steps succeed. Without deleteParam the parameter stays and just the form
    // definition goes.
    if (!tx.IsActive() || (deleteParam && !param.Delete(group, number)) || !DeleteFormDefinition(group, number, db))
        return false;
    return tx.Commit();
}

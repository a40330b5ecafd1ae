// The environment's operator, the operator's rights and the neighbouring years' files.

#include "OperatingEnvironment.h"

#include "AppVersion.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxRecordset.h"
#include "KxTabArray.h"
#include "KxTabState.h"
#include "KxText.h"

namespace {

// Code, name and password are replaced together, so the environment does not mix the fields of two
// operators.
void TakeOperator(COperatingEnvironment& env, CKxOperaters& op)
{
    env.m_strOperatorCode = op.CodeValue();
    env.m_strOperatorName = op.NameValue();
    env.m_strOperatorPassword = op.PasswordValue();
}

} // namespace

// The stored password may be non-empty and still stand for an empty one, so it is also verified
// against the empty string.
bool COperatingEnvironment::OperatorHasNoPassword() const
{
    CKxOperaters op;
    op.PasswordValue() = m_strOperatorPassword;
    return m_strOperatorPassword.isEmpty() || op.VerifyPassword(QString());
}

// Looks up m_strOperatorCode in the environment's database. On failure the three operator fields
// stay as they were.
bool COperatingEnvironment::LoadOperator()
{
    if (m_strOperatorCode.isEmpty())
        return false;
    CKxOperaters op;
    if (op.LoadByKeyDefault(GetDatabase(), m_strOperatorCode, nullptr, 0, nullptr, -1) <= 0)
        return false;
    TakeOperator(*this, op);
    return true;
}

bool COperatingEnvironment::LoadFirstOperator()
{
    CKxOperaters op;
    CKxTabArray records;
    if (op.SelectRecords(GetDatabase(), 0, QString(), QString(), &records) <= 0 || records.IsEmpty())
        return false;
    // The cast relies on SelectRecords filling the array with records of the type it was called
    // on.
    TakeOperator(*this, static_cast<CKxOperaters&>(records[0]));
    return true;
}

bool COperatingEnvironment::LoadRightsText()
{
    CKxDatabase* db = GetDatabase();
    if (!db || !db->IsOpen())
        return false;
    QStringList rights[1];
    bool ok = false;
    db->QueryStringColumns(QStringLiteral("select rtrim(pwr) from pwr where opno = ?"), QString(), {m_strOperatorCode},
                           rights, 1, &ok);
    // The flag tells a failed query from an operator without rows: a failure keeps the old
    // m_strRights, no rows make it empty.
    if (!ok)
        return false;
    m_strRights = JoinStringArray(static_cast<const QStringList&>(rights[0]), QStringLiteral(" "));
    // The rights tests of every layer read the logged-in operator's text.
    if (this == &GetAppEnvironment())
        KxTabState().SetRightsText(m_strRights);
    return true;
}

// A null `db`, an empty code and null `items` stand for the environment's database, its operator
// and m_menuRights. The list is emptied before the database is checked, so it holds nothing old
// when 0 or -1 is returned. A row 1, 0, 205 becomes "1/0/205".
int COperatingEnvironment::LoadMenuRights(CKxDatabase* db, const QString& operatorCode, QStringList* items)
{
    if (!db)
        db = GetDatabase();
    const QString code = operatorCode.isEmpty() ? m_strOperatorCode : operatorCode;
    if (!items)
        items = &m_menuRights;
    items->clear();
    if (!db || !db->IsOpen())
        return 0;
    CKxRecordset rs(3, 0, 0, db);
    // -1: the withheld items could not be read (none withheld would be a guess).
    if (!rs.Open(QStringLiteral("select nTyp,nFlag,nForm from NoMenu where opno=?"), QString(), {code}))
        return -1;
    for (; !rs.IsEOF(); rs.MoveNext())
        items->append(FormatString("%d/%d/%d", rs.GetInt(0), rs.GetInt(1), rs.GetInt(2)));
    return int(items->size());
}

// The neighbour's name is derived from the open one and returned only if it exists, otherwise the
// result is empty. For files, year 2005 with `previous` gives 2004 in the same book folder.
QString COperatingEnvironment::GetAdjacentYearFile(bool previous)
{
    QString name;
    if (m_nKind != 0) {
        name = m_strDataName;
        if (!StepTrailingNumber(name, previous ? -1 : 1))
            return QString();
    } else {
        name = FormatString("%s/%d.%s", TrimTrailingChars(m_strBookDir, QStringLiteral("/\\")),
                            m_nPY + (previous ? -1 : 1), GetDataFileExt());
    }
    // A separate database object does the looking, so the environment's open one is not disturbed.
    CKxDatabase probe(m_nKind);
    return probe.DatabaseExists(name, m_connectInfo) ? name : QString();
}

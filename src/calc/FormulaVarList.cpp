/*
 * Keeps the formula variables of one module and report number in memory, in order, and moves them
 * to and from table KXVAR. BuiltIns computes the program's own variables afresh; RemoveAll starts
 * the list from them, Load lays the stored rows over them, and Save compares the list with them to
 * decide what to write. Names tie the two sources together, so a stored row overrides a built-in
 * without moving it.
 */
#include "FormulaVarList.h"

#include "Caculate.h"
#include "KxDatabase.h"
#include "KxFormulaHost.h"
#include "KxPrompt.h"

namespace {

// Widths of the KXVAR columns SVAR, SEXP and SNOTE.
constexpr int kVarNameWidth = 10;
constexpr int kVarExpWidth = 200;
constexpr int kVarNoteWidth = 60;

} // namespace

// The list starts empty, without the built-ins. BuiltIns relies on this for its temporary list:
// filling it here through RemoveAll would call BuiltIns again without end.
CFormulaVarList::CFormulaVarList(int soft, int number) : m_nSoft(soft), m_nNo(number)
{
}

void CFormulaVarList::SetSize(int count)
{
    count = std::max(count, 0);
    while (m_vars.size() > count)
        m_vars.removeLast();
    while (m_vars.size() < count)
        m_vars.append(CFormulaVar());
}

// The first match wins. On a miss `index` becomes -1 while `var` keeps what the caller had in it.
bool CFormulaVarList::Find(const QString& name, CFormulaVar* var, int* index) const
{
    for (int i = 0; i < m_vars.size(); ++i) {
        if (m_vars.at(i).m_strName == name) {
            if (var)
                *var = m_vars.at(i);
            if (index)
                *index = i;
            return true;
        }
    }
    if (index)
        *index = -1;
    return false;
}

// A replaced variable keeps its place, which matters because IsEqual compares by position.
void CFormulaVarList::SetVariable(const QString& name, const QString& expression, int type, const QString& note)
{
    const CFormulaVar var(name, expression, type, note);
    int index = -1;
    if (Find(name, nullptr, &index))
        m_vars[index] = var;
    else
        m_vars.append(var);
}

QList<CFormulaVar> CFormulaVarList::BuiltIns() const
{
    CFormulaVarList list(m_nSoft, m_nNo);
    list.SetVariable(QStringLiteral("#y"), QStringLiteral("pzt()"), KX_TYPE_TEXT, QStringLiteral("当前期间"));
    list.SetVariable(QStringLiteral("#z"), QStringLiteral("zw()"), KX_TYPE_TEXT, QStringLiteral("当前数据文件"));
    list.SetVariable(QStringLiteral("#q"), QStringLiteral("dwdm()"), KX_TYPE_TEXT, QStringLiteral("当前核算单位"));
    KxFormulaHost().AddModuleVariables(m_nSoft, list);
    return list.m_vars;
}

void CFormulaVarList::RemoveAll()
{
    m_vars = BuiltIns();
}

bool CFormulaVarList::IsEqual(const CFormulaVarList& other) const
{
    if (m_vars.size() != other.m_vars.size())
        return false;
    for (int i = 0; i < m_vars.size(); ++i) {
        if (!m_vars.at(i).IsEqual(other.m_vars.at(i)))
            return false;
    }
    return true;
}

bool CFormulaVarList::Load(CKxDatabase& db)
{
    QStringList columns[4];
    const QVariantList key{m_nSoft, m_nNo};
    const QString sql = QStringLiteral("Select SVAR,SEXP,NTYPE,SNOTE From KXVAR Where nSoft=? And nNo=?");
    // The built-ins go in before the table is looked at, so a FALSE return still leaves a usable
    // list.
    RemoveAll();
    if (!db.IsOpen() || !db.TableExists(QStringLiteral("KXVAR")))
        return false;
    bool ok = false;
    const int rows = db.QueryStringColumns(sql, QString(), key, columns, 4, &ok);
    if (!ok)
        return false; // a table that cannot be read is no list without variables
    for (int i = 0; i < rows; ++i) {
        const QString name = columns[0].at(i).trimmed();
        if (name.isEmpty())
            continue;
        // A later row of the same name replaces an earlier one, and an NTYPE that is not a whole
        // number becomes 0.
        SetVariable(name, columns[1].at(i).trimmed(), columns[2].at(i).trimmed().toInt(), columns[3].at(i).trimmed());
    }
    return true;
}

// A built-in is skipped only if name, expression, type and note all match. One deleted from the
// list leaves no row behind, so the next Load brings it back.
bool CFormulaVarList::Save(CKxDatabase& db) const
{
    if (!db.IsOpen())
        return false;
    const QList<CFormulaVar> builtIns = BuiltIns();
    QList<CFormulaVar> stored;
    for (const CFormulaVar& var : m_vars) {
        bool builtIn = false;
        for (const CFormulaVar& b : builtIns) {
            if (b.IsEqual(var)) {
                builtIn = true;
                break;
            }
        }
        // A built-in the user changed is stored, so that the change is not lost.
        if (!builtIn && !var.m_strName.trimmed().isEmpty())
            stored.append(var);
    }
    // Texts longer than the columns would be cut by one back end and refused by another.
    for (const CFormulaVar& var : stored) {
        // Checked before the transaction starts, so a refused list leaves the stored rows alone. A
        // name of 10 characters passes, one of 11 does not.
        if (var.m_strName.size() > kVarNameWidth || var.m_strExp.size() > kVarExpWidth
            || var.m_strNote.size() > kVarNoteWidth) {
            KxError(QStringLiteral("变量“%1”的名称、表达式或说明太长！").arg(var.m_strName));
            return false;
        }
    }
    if (!db.BeginTrans())
        return false;
    bool ok = db.Execute(QStringLiteral("DELETE FROM KXVAR Where nSoft=? And nNo=?"), QString(),
                         QVariantList{m_nSoft, m_nNo});
    // The first failed insert ends the loop, and the rollback then also restores the rows just
    // deleted.
    for (int i = 0; ok && i < stored.size(); ++i) {
        const CFormulaVar& var = stored.at(i);
        ok = db.Execute(QStringLiteral("Insert Into KXVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(?,?,?,?,?,?)"),
                        QString(),
                        QVariantList{m_nSoft, m_nNo, var.m_strName, var.m_strExp, var.m_strNote, var.m_nType});
    }
    if (!ok) {
        db.Rollback();
        return false;
    }
    return db.CommitTrans();
}

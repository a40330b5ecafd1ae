#pragma once
// The formula variables of one module number and report number, kept in table KXVAR
// (nSoft, nNo, SVAR, SEXP, NTYPE, SNOTE). The list always holds the built-in variables
// ("#y", "#z", "#q" and those the module adds); the table keeps only what the user made or
// changed, so that a built-in variable comes back from the program, not from an old file.

#include "FormulaVar.h"

#include <QList>

class CKxDatabase;

class CFormulaVarList
{
public:
    CFormulaVarList(int soft = 0, int number = 0);

    // The key: module number and report number.
    int m_nSoft = 0;
    int m_nNo = 0;

    int GetCount() const { return int(m_vars.size()); }
    const CFormulaVar& GetAt(int index) const { return m_vars.at(index); }
    CFormulaVar& operator[](int index) { return m_vars[index]; }
    const QList<CFormulaVar>& Variables() const { return m_vars; }
    // Sizes the list; new entries are empty variables for the caller to fill.
    void SetSize(int count);
    void Add(const CFormulaVar& var) { m_vars.append(var); }
    void RemoveAt(int index) { m_vars.removeAt(index); }

    // TRUE when a variable of that name (exact) is in the list; copies it and its index out.
    bool Find(const QString& name, CFormulaVar* var = nullptr, int* index = nullptr) const;
    // Replaces the variable of that name or appends it.
    void SetVariable(const QString& name, const QString& expression, int type, const QString& note);
    // Empties the list, adds the built-in variables again and lets the module of m_nSoft add
    // its own.
    void RemoveAll();
    // Empties the list, built-ins included.
    void Clear() { m_vars.clear(); }
    // The built-in variables of this list's module, as the program defines them now.
    QList<CFormulaVar> BuiltIns() const;

    // The built-ins, then the stored variables of the key (replacing a built-in of the same
    // name). FALSE when the table is missing or cannot be read.
    [[nodiscard]] bool Load(CKxDatabase& db);
    // Replaces the stored variables of the key by those of the list that are not built-ins,
    // in one transaction. FALSE, with the table as it was, when that fails.
    [[nodiscard]] bool Save(CKxDatabase& db) const;

    // Same count and every pair equal, in order.
    bool IsEqual(const CFormulaVarList& other) const;

private:
    QList<CFormulaVar> m_vars;
};

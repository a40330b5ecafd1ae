#pragma once
// One named formula variable: a formula that names it gets the value of its expression.

#include <QString>

class CFormulaVar
{
public:
    CFormulaVar() = default;
    CFormulaVar(const QString& name, const QString& expression, int type, const QString& note = QString())
        : m_strName(name), m_strExp(expression), m_nType(type), m_strNote(note)
    {
    }

    bool IsEqual(const CFormulaVar& other) const
    {
        return m_strName == other.m_strName && m_strExp == other.m_strExp && m_nType == other.m_nType
               && m_strNote == other.m_strNote;
    }

    QString m_strName;
    QString m_strExp;
    // 4 a number, 5 a text, 100 whatever the expression gives.
    int m_nType = 100;
    QString m_strNote;
};

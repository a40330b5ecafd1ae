#pragma once
// What the application keeps of the coded tables for a session: the unit list, the current
// unit and the unit saved while a form works in another one, the loaded operator list and
// the logged-in operator's rights text. The application loads them at log-in; the table
// operations read them here. The context's unit code follows the current unit.

#include "KxDw.h"
#include "KxTabArray.h"

#include <QString>

class CKxTabState
{
public:
    CKxTabState();
    virtual ~CKxTabState();

    // Every unit of the open data file, in code order.
    CKxTabArray& Units() { return m_units; }
    CKxDw& CurrentUnit() { return m_currentUnit; }
    CKxDw& SavedUnit() { return m_savedUnit; }
    // The operators of the open data file (CKxOperaters records), in code order.
    CKxTabArray& Operators() { return m_operators; }
    // The logged-in operator's right codes, separated by blanks.
    const QString& GetRightsText() const { return m_rightsText; }
    void SetRightsText(const QString& text) { m_rightsText = text; }

    // Forgets everything (a new session).
    void Clear();

private:
    CKxTabArray m_units;
    CKxDw m_currentUnit;
    CKxDw m_savedUnit;
    CKxTabArray m_operators;
    QString m_rightsText;
};

// The state in force (never null) and its replacement; returns the previous one.
CKxTabState& KxTabState();
CKxTabState* SetKxTabState(CKxTabState* state);

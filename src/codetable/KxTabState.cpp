/*
 * Keeps the session's table data behind a replaceable pointer: KxTabState() returns the installed
 * state or, while none is installed, a static fallback, so callers get an object either way.
 */
#include "KxTabState.h"

#include "KxContext.h"

CKxTabState::CKxTabState() = default;
CKxTabState::~CKxTabState() = default;

void CKxTabState::Clear()
{
    m_units.RemoveAll();
    m_currentUnit.ClearValues();
    m_savedUnit.ClearValues();
    m_operators.RemoveAll();
    m_rightsText.clear();
}

namespace {

CKxTabState*& InstalledTabState()
{
    static CKxTabState* installed = nullptr;
    return installed;
}

} // namespace

CKxTabState& KxTabState()
{
    if (CKxTabState* s = InstalledTabState())
        return *s;
    static CKxTabState fallback;
    return fallback;
}

// Passing null brings the fallback back into use. Neither state is deleted here.
CKxTabState* SetKxTabState(CKxTabState* state)
{
    CKxTabState* previous = InstalledTabState();
    InstalledTabState() = state;
    return previous;
}

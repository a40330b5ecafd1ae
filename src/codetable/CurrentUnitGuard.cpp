#include "CurrentUnitGuard.h"

#include "KxContext.h"
#include "KxUnitServices.h"

CCurrentUnitGuard::CCurrentUnitGuard(const QString& code)
{
    m_previous.CopyValuesFrom(GetCurrentUnit());
    SetCurrentUnit(code);
}

CCurrentUnitGuard::~CCurrentUnitGuard()
{
    // The record as it was, not looked up again: a unit removed meanwhile still comes back.
    // Its code goes to the context from the record itself: asking GetCurrentUnit() again
    // would take the guarded unit back from the context before the context is told.
    CKxDw& current = GetCurrentUnit();
    current.CopyValuesFrom(m_previous);
    KxContext().SetUnitCode(current.CodeValue());
}

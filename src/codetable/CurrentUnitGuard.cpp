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
    // The context is told from the record itself: asking for the current unit again would
    // look up the guard's unit, which the context still names, and keep it.
    CKxDw& current = GetCurrentUnit();
    current.CopyValuesFrom(m_previous);
    KxContext().SetUnitCode(current.CodeValue());
}

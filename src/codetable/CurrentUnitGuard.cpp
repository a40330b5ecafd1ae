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
    GetCurrentUnit().CopyValuesFrom(m_previous);
    KxContext().SetUnitCode(GetCurrentUnit().CodeValue());
}

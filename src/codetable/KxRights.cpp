#include "KxRights.h"

#include "KxNumber.h"
#include "KxTabState.h"

bool HasRight(const QString& code)
{
    if (code.isEmpty())
        return true;
    // Whole codes only: "0101" does not hold "0101" within "10101".
    const QStringList held = KxTabState().GetRightsText().split(u' ', Qt::SkipEmptyParts);
    return held.contains(code);
}

bool HasModuleRight(int module, const QString& code)
{
    if (code.isEmpty())
        return true;
    return HasRight(ZeroPadInt(module, 2) + code);
}

/*
 * Answers rights questions by looking a whole code up in the blank-separated rights text, fetched
 * anew on each call; RequireRight adds the administrator's case and the message.
 */
#include "KxRights.h"

#include "KxContext.h"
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
    // Tested before the module digits are added: an empty code in module 1 would otherwise be
    // looked up as "01".
    if (code.isEmpty())
        return true;
    return HasRight(ZeroPadInt(module, 2) + code);
}

bool RequireRight(int module, const QString& right, QString* reason)
{
    if (module == kAdministratorOnly) {
        if (KxContext().GetOperatorCode() == QLatin1String("101"))
            return true;
        if (reason)
            *reason = QStringLiteral("只有代码为“101”的操作员，即管理员才能使用此功能！");
        return false;
    }
    if (HasModuleRight(module, right))
        return true;
    if (reason)
        *reason = QStringLiteral("当前操作员没有此项功能的操作权限！");
    return false;
}

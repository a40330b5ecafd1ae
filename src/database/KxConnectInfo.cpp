/*
 * Fills in the starting log-in values of a back-end kind.
 */
#include "KxConnectInfo.h"

void CKxConnectInfo::SetDefaults(int type)
{
    server = type == 1 ? QStringLiteral("MQIS") : QStringLiteral("(local)");
    user = QStringLiteral("sa");
    password.clear();
    database = QStringLiteral("master");
}

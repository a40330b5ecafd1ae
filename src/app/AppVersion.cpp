#include "AppVersion.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxText.h"

QString GetDataFileExt()
{
    return QStringLiteral("vuz");
}

QString GetProductName()
{
    return QString::fromUtf8("岚衡泰财务软件");
}

QString GetVersionName()
{
    return QStringLiteral("6.5");
}

QString GetEditionLetter(int kind)
{
    if (kind < 0) {
        CKxDatabase* db = KxContext().GetDatabase();
        kind = db ? db->GetType() : 0;
    }
    return kind != 0 ? QStringLiteral("S") : QStringLiteral("A");
}

QString GetVersionText(int kind)
{
    return FormatString("%s%s.%d%s", GetEditionLetter(kind), GetVersionName(), KX_DATA_REVISION, QString());
}

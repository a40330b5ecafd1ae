/*
 * Builds the version texts from fixed parts and an edition letter that depends on where the data
 * live.
 */
#include "AppVersion.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxText.h"

#include <iterator>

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
        // Without an open database the kind falls back to 0, which gives "A".
        CKxDatabase* db = KxContext().GetDatabase();
        kind = db ? db->GetType() : 0;
    }
    return kind != 0 ? QStringLiteral("S") : QStringLiteral("A");
}

QString GetVersionText(int kind)
{
    // For a data file this gives "A6.5.11".
    return FormatString("%s%s.%d%s", GetEditionLetter(kind), GetVersionName(), KX_DATA_REVISION, QString());
}

QString GetVersionNameOf(int index)
{
    // The position is the data version, so KX_DATA_VERSION 12 must find "6.5" here.
    static const char* const names[] = {"1.0", "2.0", "3.x", "4.0", "4.1", "4.2", "4.5",
                                        "4.6", "5.0", "5.1", "5.2", "6.0", "6.5"};
    if (index < 0 || index >= int(std::size(names)))
        return QString::fromUtf8("未知");
    return QString::fromLatin1(names[index]);
}

QString GetProductCode(int kind)
{
    return GetEditionLetter(kind) + GetVersionName();
}

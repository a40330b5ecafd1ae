/*
 * Maps the kind of an account set to its product name and to the converter that handles one year
 * of it. The two treat an unknown kind differently: ProductName falls back to the R9 text, while
 * Convert runs nothing, returns false and names the stored product in the message. Reset starts a
 * set as R9 with no years.
 */
#include "ForeignAccountSet.h"

void CForeignAccountSet::Reset()
{
    kind = KindR9;
    product = ProductName(KindR9);
    setId.clear();
    unitName.clear();
    sources.clear();
    years.clear();
}

QString CForeignAccountSet::ProductName(int kind)
{
    switch (kind) {
    case KindU8:
        return QStringLiteral("用友U8");
    case KindKis:
        return QStringLiteral("金蝶KIS");
    case KindK3:
        return QStringLiteral("金蝶K3");
    case Kind7x:
        return QStringLiteral("用友7x");
    default:
        return QStringLiteral("用友R9");
    }
}

bool CForeignAccountSet::Convert(CKxDatabase* source, CKxDatabase* target, int year, QString* message) const
{
    if (kind == KindR9)
        return ConvertR9(source, target, year, message);
    if (kind == KindKis)
        return ConvertKis(source, target, year, message);
    if (kind == KindU8)
        return ConvertU8(source, target, year, message);
    if (kind == KindK3)
        return ConvertK3(source, target, year, message);
    if (kind == Kind7x)
        return Convert7x(source, target, year, message);
    if (message)
        *message = QStringLiteral("不能转换%1的数据！").arg(product);
    return false;
}

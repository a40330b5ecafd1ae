/*
 * Describes the paying agency table to its base class by overrides that hand out names, wording,
 * option numbers and column definitions. The answers are constants apart from the module right,
 * which is asked for at each call.
 */
#include "GzPay.h"

#include "KxRights.h"

CGzPay::CGzPay()
{
    // Virtual calls made from this body reach the overrides of this class, which they would not
    // from the base constructor.
    InitValueArrays();
}

QString CGzPay::GetTableName(int) const
{
    return QStringLiteral("GzPay");
}

QString CGzPay::GetCaption(int) const
{
    return QStringLiteral("工资代发机构");
}

int CGzPay::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        // Module 6 and right 15 are the same pair that questions 10 and 11 return as numbers;
        // change them together.
        return int(HasModuleRight(6, QStringLiteral("15")));
    case 10:
        return 6;
    case 11:
        return 15;
    case 12:
        return 536;
    case 13:
        return 554;
    default:
        return 0;
    }
}

QString CGzPay::GetTemplateWord(int variant, const QString& key) const
{
    if (key == QLatin1String("##code@"))
        return QStringLiteral("代码");
    if (key == QLatin1String("##rds@"))
        return QStringLiteral("工资代发机构");
    if (key == QLatin1String("##father@"))
        return QStringLiteral("上级机构");
    if (key == QLatin1String("##sub@"))
        return QStringLiteral("下级机构");
    if (key == QLatin1String("##name@"))
        return QStringLiteral("机构名称");
    return CKxTab::GetTemplateWord(variant, key);
}

int CGzPay::DeclareTextColumns(QStringList* defs) const
{
    // A null list asks for the count alone, so this 5 must match the number of definitions
    // appended below.
    if (!defs)
        return 5;
    defs->append(QStringLiteral("KNO 代码 0 10 0 0 80 0"));
    defs->append(QStringLiteral("NA 名称 0 100 0 0 200 1"));
    defs->append(QStringLiteral("FNO 父科目 0 10 0 1 0"));
    defs->append(QStringLiteral("MGR 负责人 0 12 0 1 80 2"));
    defs->append(QStringLiteral("NT 备注 0 255 0 1 200 4"));
    return int(defs->size());
}

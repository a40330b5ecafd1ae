/*
 * Serves two department tables from one class, told apart by the variant. Methods that are given a
 * variant choose by it, while GetOption is given none and goes by m_nVariant, so that field has to
 * agree with the variant passed elsewhere. A variant other than 6 and 21 gets an empty table name
 * and caption.
 */
#include "KxDep.h"

#include "KxRights.h"

CKxDep::CKxDep()
{
    InitValueArrays();
}

QString CKxDep::GetTableName(int variant) const
{
    return variant == 6 ? QStringLiteral("GzDep") : variant == 21 ? QStringLiteral("GdDep") : QString();
}

QString CKxDep::GetCaption(int variant) const
{
    return variant == 6 ? QStringLiteral("工资部门") : variant == 21 ? QStringLiteral("固定资产使用和管理部门") : QString();
}

int CKxDep::GetOption(QObject*, int question) const
{
    const int v = m_nVariant;
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        // Module 6 asks for its right 02, module 21 for its right 08; another variant answers 0
        // without asking.
        return v == 6 ? int(HasModuleRight(6, QStringLiteral("02"))) : v == 21 ? int(HasModuleRight(21, QStringLiteral("08"))) : 0;
    case 10:
        return v;
    case 11:
        return v == 6 ? 1 : v == 21 ? 7 : 0;
    case 12:
        return 534;
    case 13:
        return 506;
    default:
        return 0;
    }
}

QString CKxDep::GetTemplateWord(int variant, const QString& key) const
{
    if (key == QLatin1String("##code@"))
        return QStringLiteral("代码");
    if (key == QLatin1String("##rds@"))
        return QStringLiteral("使用部门");
    if (key == QLatin1String("##father@"))
        return QStringLiteral("上级部门");
    if (key == QLatin1String("##sub@"))
        return QStringLiteral("下级部门");
    if (key == QLatin1String("##name@"))
        return QStringLiteral("部门名称");
    return CKxTab::GetTemplateWord(variant, key);
}

int CKxDep::DeclareTextColumns(QStringList* defs) const
{
    // A null list asks only for the number of columns, so this 5 must follow the lines appended
    // below.
    if (!defs)
        return 5;
    defs->append(QStringLiteral("KNO 代码 0 20 0 0 80 0"));
    defs->append(QStringLiteral("NA 名称 0 100 0 0 200 1"));
    defs->append(QStringLiteral("FNO 父科目 0 20 0 1 0"));
    defs->append(QStringLiteral("MGR 负责人 0 12 0 1 80 2"));
    defs->append(QStringLiteral("NT 备注 0 255 0 1 200 4"));
    return int(defs->size());
}

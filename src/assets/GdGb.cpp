/*
 * Describes the GDGB table to its base class, with a parent column and a code made of several
 * levels. The answers are fixed apart from one option, which follows the operator's right in
 * module 21.
 */
#include "GdGb.h"

#include "KxRights.h"

CGdGb::CGdGb()
{
    InitValueArrays();
}

QString CGdGb::GetTableName(int) const { return QStringLiteral("GDGB"); }

QString CGdGb::GetCaption(int) const { return QStringLiteral("固定资产国标类别"); }

int CGdGb::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return int(HasModuleRight(21, QStringLiteral("03")));
    case 10:
        return 21;
    case 11:
        return 2;
    case 12:
        return 553;
    case 13:
        return 578;
    default:
        return 0;
    }
}

QString CGdGb::GetTemplateWord(int variant, const QString& key) const
{
    static const char* const keys[] = {"##code@", "##rds@", "##father@", "##sub@", "##name@"};
    static const char16_t* const words[] = {u"代码", u"类别", u"父类", u"子类", u"类别名称"};
    for (int i = 0; i < 5; ++i)
        if (key == QLatin1String(keys[i]))
            return QString::fromUtf16(words[i]);
    // Keys outside this list fall through to the general words of the base class.
    return CKxTab::GetTemplateWord(variant, key);
}

int CGdGb::DeclareTextColumns(QStringList* defs) const
{
    // The order here must match the constants from kCode to kNote, and the returned count the five
    // definitions.
    if (defs)
        *defs << QStringLiteral("KNO 代码 0 20 0 0 80 0") << QStringLiteral("NA 名称 0 100 0 0 200 1")
              << QStringLiteral("FNO 父科目 0 20 0 1 0") << QStringLiteral("DW 计量单位 0 20 0 1 100 2")
              << QStringLiteral("NT 备注 0 255 0 1 200 3");
    return 5;
}

QString CGdGb::GetCodeColumn(QString* widths, int* flags) const
{
    // The widths add up, so the levels end at 2, 3, 4 and 6 digits.
    if (widths)
        *widths = QStringLiteral("2 1 1 2");
    if (flags)
        *flags = CODE_DIGITS | CODE_FROM_ZERO | CODE_LEVELS | CODE_LEVEL_BY_LEN;
    return QStringLiteral("KNO");
}

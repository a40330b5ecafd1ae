/*
 * Answers the table framework's questions about two code tables with the same columns, differing
 * in table name, caption and option values. GetTableName and GetCaption take the variant from
 * their argument, while GetOption reads the one stored by the constructor, so an object has to be
 * built with the variant it will be asked about.
 */
#include "GdBis.h"

#include "KxRights.h"

CGdBis::CGdBis(int variant) : m_nVariant(variant)
{
    InitValueArrays();
}

QString CGdBis::GetTableName(int variant) const
{
    return variant == 1 ? QStringLiteral("GDOUT") : QStringLiteral("GDBIS");
}

QString CGdBis::GetCaption(int variant) const
{
    return QStringLiteral("固定资产") + (variant == 1 ? QStringLiteral("退役") : QStringLiteral("取得")) +
           QStringLiteral("方式");
}

int CGdBis::GetOption(QObject*, int question) const
{
    const bool out = m_nVariant == 1;
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return int(HasModuleRight(21, out ? QStringLiteral("05") : QStringLiteral("04")));
    case 10:
        return 21;
    case 11:
        return out ? 4 : 3;
    case 12:
        return out ? 555 : 554;
    case 13:
        return out ? 595 : 596;
    default:
        return 0;
    }
}

// Keys and words pair up by index and the loop runs to 7, so a new word needs a change in all
// three places; an unknown key gives an empty string.
QString CGdBis::GetTemplateWord(int, const QString& key) const
{
    static const char* const keys[] = {"##code@", "##rds@", "##father@", "##sub@", "##name@", "##numna@", "##imf@"};
    static const char16_t* const words[] = {u"代码", u"方式", u"父项", u"子项", u"方式名", u"种", u"账务信息"};
    for (int i = 0; i < 7; ++i)
        if (key == QLatin1String(keys[i]))
            return QString::fromUtf16(words[i]);
    return QString();
}

int CGdBis::DeclareTextColumns(QStringList* defs) const
{
    if (defs)
        *defs << QStringLiteral("KNO 代码 0 3 0 0 60 0 LEFT") << QStringLiteral("NA 类别名 0 60 0 0 200 1 LEFT")
              << QStringLiteral("NT 备注 0 255 0 0 200 3 LEFT");
    return 3;
}

QString CGdBis::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("2");
    if (flags)
        *flags = CODE_DIGITS | CODE_LEVELS;
    return QStringLiteral("KNO");
}

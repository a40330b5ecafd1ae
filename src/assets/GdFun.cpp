/*
 * Describes the GDFUN table to its base class: captions, options, text columns and code layout.
 * The answers are constants except for one option, which depends on the operator's right in module
 * 21.
 */
#include "GdFun.h"

#include "KxRights.h"

CGdFun::CGdFun()
{
    // In this body virtual calls already reach the overrides of this class, which they would not
    // inside the base constructor.
    InitValueArrays();
}

QString CGdFun::GetTableName(int) const { return QStringLiteral("GDFUN"); }

QString CGdFun::GetCaption(int) const { return QStringLiteral("固定资产用途"); }

int CGdFun::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return int(HasModuleRight(21, QStringLiteral("07")));
    case 10:
        return 21;
    case 11:
        return 6;
    case 12:
        return 557;
    case 13:
        return 550;
    default:
        return 0;
    }
}

QString CGdFun::GetTemplateWord(int, const QString& key) const
{
    static const char* const keys[] = {"##code@", "##rds@", "##father@", "##sub@", "##name@", "##numna@", "##imf@"};
    static const char16_t* const words[] = {u"代码", u"固定资产用途", u"父项", u"子项", u"用途名", u"种", u"账务信息"};
    // An unknown key gives a null string; the base class is not asked.
    for (int i = 0; i < 7; ++i)
        if (key == QLatin1String(keys[i]))
            return QString::fromUtf16(words[i]);
    return QString();
}

int CGdFun::DeclareTextColumns(QStringList* defs) const
{
    // The count is returned even for a null list, so it must equal the number of definitions
    // appended.
    if (defs)
        *defs << QStringLiteral("KNO 代码 0 3 0 0 60 0 LEFT") << QStringLiteral("NA 用途名 0 60 0 0 200 1 LEFT")
              << QStringLiteral("NT 备注 0 255 0 0 200 3 LEFT");
    return 3;
}

QString CGdFun::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("2");
    if (flags)
        *flags = CODE_DIGITS | CODE_LEVELS;
    return QStringLiteral("KNO");
}

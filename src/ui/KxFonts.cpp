/*
 * Chooses a font family that can show Chinese and makes it the application's font, with
 * substitutions for the requested Songti names when another family stands in.
 */
#include "KxFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace {

QString InstalledFamily(const QStringList& families, const QString& wanted)
{
    for (const QString& f : families) {
        // Returns the spelling under which the family is installed, not the one asked for.
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    }
    return QString();
}

} // namespace

QString KxDefaultFontFamily()
{
    const QStringList families = QFontDatabase::families();
    // The order is the preference: the first name found wins.
    for (const char* name : {"宋体", "SimSun", "WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Serif CJK SC"}) {
        const QString found = InstalledFamily(families, QString::fromUtf8(name));
        if (!found.isEmpty())
            return found;
    }
    return QApplication::font().family();
}

void KxApplyDefaultFont()
{
    const QString family = KxDefaultFontFamily();
    const QString songti = QString::fromUtf8("宋体");
    if (family != songti) {
        QFont::insertSubstitution(songti, family);
        QFont::insertSubstitution(QStringLiteral("SimSun"), family);
    }
    QFont font = QApplication::font();
    font.setFamily(family);
    QApplication::setFont(font);
}

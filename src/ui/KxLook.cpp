/*
 * Applies a widget's font and colours and stores them as text under a settings path, with the same
 * Font and BkColor keys for reading and writing. The dialogs only change the caller's value;
 * applying and saving it takes a separate call to the setters.
 */
#include "KxLook.h"

#include "KxUiSettings.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QWidget>

void KxApplySavedLook(QWidget* widget, const QString& path)
{
    if (!widget || path.isEmpty())
        return;
    QFont f = widget->font();
    const QString fontText = KxReadUiSetting(path, QStringLiteral("Font"));
    // Text that does not parse leaves the current font in place.
    if (!fontText.isEmpty() && f.fromString(fontText))
        widget->setFont(f);
    // Starts from the widget's own palette, so roles without a valid saved colour keep theirs.
    QPalette pal = widget->palette();
    const QColor text(KxReadUiSetting(path, QStringLiteral("TextColor")));
    if (text.isValid())
        pal.setColor(QPalette::Text, text);
    const QColor back(KxReadUiSetting(path, QStringLiteral("BkColor")));
    if (back.isValid())
        pal.setColor(QPalette::Base, back);
    widget->setPalette(pal);
}

void KxSetLookFont(QWidget* widget, const QString& path, const QFont& font)
{
    widget->setFont(font);
    if (!path.isEmpty())
        KxWriteUiSetting(path, QStringLiteral("Font"), font.toString());
}

void KxSetLookBkColor(QWidget* widget, const QString& path, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, color);
    widget->setPalette(pal);
    // The name has the form #RRGGBB, so alpha is not saved.
    if (!path.isEmpty())
        KxWriteUiSetting(path, QStringLiteral("BkColor"), color.name());
}

bool KxFontDialog(QWidget* parent, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QString::fromUtf8("字体"));
    if (ok)
        font = chosen;
    return ok;
}

bool KxColorDialog(QWidget* parent, QColor& color)
{
    const QColor chosen = QColorDialog::getColor(color, parent, QString::fromUtf8("背景色"));
    // Cancelling yields an invalid colour, and the caller's stays unchanged.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

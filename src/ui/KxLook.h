#pragma once
// The font and colours that the user gave a list or tree, kept under its settings path.

#include <QString>

class QColor;
class QFont;
class QWidget;

// Applies the font, text colour and background colour saved under `path`.
void KxApplySavedLook(QWidget* widget, const QString& path);
// Lets the user change the widget's font (43032) or background colour (43033) and keeps the
// choice under `path` (empty: not kept). `choose` asks the user.
bool KxChangeFont(QWidget* widget, const QString& path, bool (*choose)(QWidget*, QFont&));
bool KxChangeBkColor(QWidget* widget, const QString& path, bool (*choose)(QWidget*, QColor&));
// The system's font and colour dialogs.
bool KxFontDialog(QWidget* parent, QFont& font);
bool KxColorDialog(QWidget* parent, QColor& color);

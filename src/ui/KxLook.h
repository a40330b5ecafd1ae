#pragma once
// The font and colours that the user gave a list or tree, kept under its settings path.

#include <QString>

class QColor;
class QFont;
class QWidget;

// Applies the font, text colour and background colour saved under `path`.
void KxApplySavedLook(QWidget* widget, const QString& path);
// Gives the widget the font (43032) or background colour (43033) the user chose and keeps it
// under `path` (empty: not kept).
void KxSetLookFont(QWidget* widget, const QString& path, const QFont& font);
void KxSetLookBkColor(QWidget* widget, const QString& path, const QColor& color);
// The system's font and colour dialogs.
bool KxFontDialog(QWidget* parent, QFont& font);
bool KxColorDialog(QWidget* parent, QColor& color);

#pragma once
// One column of an item grid (CMSFlexGrid): its heading, width, alignment, how its cells are
// edited and what may be typed into them.

#include <QString>

// How the cells of a column are edited.
constexpr int FLEX_EDIT_NONE = -1;    // the fixed column (row numbers): no editing, drawn like a heading
constexpr int FLEX_EDIT_TEXT = 0;     // an in-cell edit
constexpr int FLEX_EDIT_READONLY = 1; // shown, never edited
constexpr int FLEX_EDIT_CHOOSER = 2;  // an in-cell edit with a chooser button
constexpr int FLEX_EDIT_CHECK = 3;    // a check box: "√" or empty

class CFlexGridColumn
{
public:
    QString m_strCaption;
    // Width in twips (1440 an inch).
    int m_nWidth = 1000;
    // The grid's alignment codes: 0-2 left, 3-5 centred, 6-8 right (each top, middle, bottom
    // in turn); 9 general (left).
    int m_nAlign = 1;
    int m_nEditKind = FLEX_EDIT_TEXT;
    // The value type of what may be typed ("NUMBER", "MDBSTRING", "STRING DIGIT", ...; empty:
    // anything) with its two limits: the longest text, or the integer digits and decimals of a
    // number; -1 for none.
    QString m_strType;
    int m_nLimit1 = -1;
    int m_nLimit2 = -1;
    // "NUMBER" columns: the fewest decimals a value shows (the most is m_nLimit2).
    int m_nFormat = 0;

    bool IsNumber() const { return m_strType.section(QLatin1Char(' '), 0, 0).compare(QLatin1String("NUMBER"), Qt::CaseInsensitive) == 0; }
};

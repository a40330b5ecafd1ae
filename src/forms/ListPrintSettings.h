#pragma once
// How one list prints as a ruled table: title, header and footer texts, the four row heights,
// fonts and colours (title, header, footer, body), margins, paper and orientation. Kept per list
// and per printer in SYSPRTCS (Cs 9002, CsN the list's number, CsNa the item's index). Lengths
// are tenths of a millimetre, font heights hundredths of an inch. In header and footer lines
// "%0" is the page number and "%1" the number of pages.

#include "ReportHelper.h"

#include <QString>
#include <QStringList>

class CKxDatabase;

class CListPrintSettings
{
public:
    static constexpr int Group = 9002;

    CListPrintSettings();

    // Loads the rows of `printer` (items without a row keep their values); in landscape the
    // paper is turned afterwards. False when the rows could not be read.
    bool Load(CKxDatabase* db, const QString& printer);
    // Replaces the rows of `printer` in one transaction. Row heights, texts and margins are
    // always written, other items only when they differ from their initial values.
    [[nodiscard]] bool Save(CKxDatabase* db, const QString& printer) const;

    QString Texts[3];
    KxLogFont Fonts[4];
    unsigned Colors[4] = {0, 0, 0, 0};
    int RowHeights[4] = {120, 80, 80, 80};
    int Margins[4] = {200, 200, 200, 200};
    int PaperWidth = 2100;
    int PaperLength = 2970;
    int Landscape = 0;
    int Number = 0;
};

// "%0" the page number, "%1" the page count; any other character after "%" stays, the "%" is
// dropped.
QString ExpandPageMacros(const QString& text, int page, int pages);
// Appends the lines of `text` separated by "\r\n"; an empty text gives one empty line.
void SplitTextLines(const QString& text, QStringList& lines);

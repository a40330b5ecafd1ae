#pragma once
// One field of a pre-printed form: a text with variables in it, printed at X, Y (tenths of a
// millimetre from the paper's top-left corner, plus the form's offsets) with its own font.
// Fields are kept per form and per printer in SYSPRTCS: Cs the form's number, CsN the field's
// number (the page row is CsN 0), CsNa "Name\bCode\bKind\bPacked\bCaption\aText" and CsVal
// "X Y Height Weight PackedA PackedB Face". Font sizes are font units of 2.5394735772853 tenths
// of a millimetre.

#include "SysCsParam.h"

#include <QString>
#include <QStringList>

class CKxDatabase;

class CPrintField
{
public:
    CPrintField() { Clear(); }
    virtual ~CPrintField() = default;

    void Clear();
    void FromParam(const CSysCsParam& param);
    // CsN, CsNa and CsVal; Cs and LPO are the caller's.
    void ToParam(CSysCsParam& param) const;
    // The field of that form and number for the current printer; the rows found.
    int Load(int form, int number, CKxDatabase* db);
    // Inserts its row for the current printer (no delete first).
    [[nodiscard]] bool Save(int form, CKxDatabase* db) const;
    // The lines PrintWidth bytes wide; a two-byte character is never split.
    int SplitLines(QStringList& lines) const;

    QString Name;
    QString Text;
    int Number = 0;
    int X = 0;
    int Y = 0;
    int Height = 0;
    int Width = 0;
    int Weight = 400;
    int Italic = 0;
    int Underline = 0;
    int StrikeOut = 0;
    int Align = 0;
    QString Face;
    int PrintWidth = 0;
    QString Caption;
    QString Code;
    int Kind = 0;
    int ChoiceFlag = 0;
    int Suppressed = 0;
    int Spacing = 0;
};

// Tenths of a millimetre in one font unit.
constexpr double kPrintFontUnit = 2.5394735772853;

// The page row's values of a form for the current printer: width, length, offset x, offset y,
// landscape. Missing values stay as given; false when there is no row.
bool LoadPrintPage(CKxDatabase* db, int form, int values[5]);
// Replaces the page row of the form for the current printer.
[[nodiscard]] bool SavePrintPage(CKxDatabase* db, int form, const int values[5], const QString& name);

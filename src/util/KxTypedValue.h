#pragma once
// Typed values: what an edit field or a grid column accepts.
//   "NUMBER" [min [max]]  a decimal number with at most `width` integer digits and
//                         `decimals` decimals; a minimum of 0 or more admits no "-", a
//                         maximum refuses larger values ("NUMBER 0", "NUMBER 100 900").
//                         "DOUBLE" is read the same way.
//   "STRING"              any text; "STRING DIGIT" digits only; "STRING NOT" followed by
//                         characters: any text without them; "STRING" followed by
//                         characters: only those.
//   "MDBSTRING"           text without "|", "[", "]" and "'" (what the data tables keep).
//   "CLASSNOSTRING"       codes and dates: one-byte characters without "|", "[", "]", "'".
// For the text kinds `width` is the longest text in GBK bytes. A width or a count of
// decimals of 0 or less means no limit, except that NUMBER with `decimals` 0 admits no ".".
// A kind the suite does not know accepts any text within the width.

#include <QString>

// TRUE when inserting `typed` at `caret` (a QString index) of `oldText` gives a value that
// the value type accepts; an empty old text and caret 0 check a whole new value.
bool CheckTypedValue(const QString& typed, const QString& oldText, int caret, const QString& spec, int width,
                     int decimals);
// TRUE when the whole value fits the value type.
bool CheckTypedValue(const QString& value, const QString& spec, int width = -1, int decimals = -1);

#pragma once
// Widths, cuts and byte positions of texts as the suite measures them: in GB18030 (GBK)
// bytes, where an ASCII character takes one byte and a Chinese character two (characters
// outside GBK take four). Column widths, fixed-width fields, length limits and caret
// positions that count bytes all go through these helpers; a cut never splits a character.
// Texts stay QString everywhere else; only files exchanged with other programs hold GBK.

#include <QByteArray>
#include <QString>

// Bytes one character takes in GB18030.
int GbkCharWidth(char32_t ch);
// Length of a text in GB18030 bytes.
int GbkLength(const QString& text);

// The longest leading part of at most `bytes` bytes (whole characters).
QString GbkLeft(const QString& text, int bytes);
// The longest trailing part of at most `bytes` bytes (whole characters).
QString GbkRight(const QString& text, int bytes);
// At most `bytes` bytes of whole characters from byte offset `from` on; a character that
// straddles `from` is left out. A negative `bytes` takes the rest of the text.
QString GbkMid(const QString& text, int from, int bytes = -1);
// The text cut to `width` bytes and padded with blanks on the right (or, for PadLeft, on
// the left) to exactly `width` bytes; a two-byte character that does not fit is replaced by
// a blank so that the width always comes out exact.
QString GbkPadRight(const QString& text, int width);
QString GbkPadLeft(const QString& text, int width);

// Byte offset at which the character at QString index `index` starts (the length for an
// index at or past the end).
int GbkOffsetOf(const QString& text, int index);
// QString index of the character that holds byte `offset` (text.size() at or past the end).
int GbkIndexAt(const QString& text, int offset);

// Conversions for files and fields exchanged with other programs. GB18030 encodes every
// character and is byte-for-byte GBK for the characters GBK has.
QByteArray ToGbk(const QString& text);
QString FromGbk(const QByteArray& bytes);

// A GBK byte string without its last byte when that byte begins a character whose other
// bytes are missing (what is left after a cut at a byte count).
QByteArray DropPartialDbcsChar(const QByteArray& gbk);
// The same for a text: a trailing lone high surrogate is what is left of a character there.
QString DropPartialDbcsChar(const QString& text);

// Kind of the byte at `offset` of a text measured in GBK bytes: 0 a one-byte character,
// 1 the first byte and 2 a further byte of a multi-byte character, -1 outside the text.
int GetDbcsCharKind(const QString& text, int offset);
int GetDbcsCharKind(const QByteArray& gbk, int offset);

#pragma once
// Pinyin initials of Chinese names, for the mnemonic codes of code tables and catalogues.

#include <QString>

// Each Chinese (Han) character replaced by the capital initial A-Z of its pinyin reading;
// every other character kept as it is. Readings come from ICU's Han-Latin transliteration,
// so every Han character has one, not only those of the first level of GB2312; a character
// with several readings gets the one ICU gives first.
QString GetPinyinInitials(const QString& text);

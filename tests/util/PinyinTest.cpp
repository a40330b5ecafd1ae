// Pinyin initials of names, for mnemonic codes.

#include "KxPinyin.h"
#include "KxText.h"

#include <gtest/gtest.h>

namespace {

TEST(Pinyin, InitialsOfEveryChineseCharacterOthersKept)
{
    struct Case
    {
        const char* text;
        const char* initials;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", "   "},
        {"现金", "XJ"},
        {"银行存款", "YXCK"},           // one reading a character, without context
        {"应收账款-A公司", "YSZK-AGS"},
        {"北京（总部）", "BJ（ZB）"},  // full-width brackets are no Han characters
        {"龘靐齉", "DBN"},               // beyond the first level of GB2312
        {"銀錢", "YQ"},                  // traditional forms too
        {"〇", "L"},                     // the ideographic zero reads ling
        {"abc123", "abc123"},
        {"女装", "NZ"},                  // ü read as u
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPinyinInitials(QString::fromUtf8(c.text)), QString::fromUtf8(c.initials)) << c.text;
}

TEST(Pinyin, MnemonicOfANameKeepsDigitsAndLettersOnly)
{
    // The code tables make mnemonics this way: initials, first 25 characters, digits and letters.
    const QString name = QStringLiteral("北京（总部）第3分公司 No.1");
    const QString mnemonic = KeepCharClasses(GetPinyinInitials(name).left(25), KX_CHARS_DIGITS | KX_CHARS_LETTERS);
    EXPECT_EQ(mnemonic, QStringLiteral("BJZBD3FGSNo1"));
}

} // namespace

/*
 * Replaces Chinese characters by their pinyin initials with the help of ICU. The public function
 * walks the text by code point, hands those of the Han script to a helper that romanises one
 * character and remembers the result, and copies the rest. All calls share one state object, whose
 * lock is taken once for the whole text.
 */
#include "KxPinyin.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>

namespace {

// One transliterator for the process (making one takes about a tenth of a second) and the
// initials found so far; both behind one lock, since a transliterator is not thread-safe.
struct PinyinState
{
    QMutex lock;
    std::unique_ptr<icu::Transliterator> transliterator;
    bool failed = false;
    QHash<char32_t, char16_t> initials; // 0: the character has no initial
};

PinyinState& PinyinShared()
{
    static PinyinState state;
    return state;
}

// The caller must hold the state's lock. A result of 0 is stored like a letter, so a character
// without an initial is also romanised only once.
char16_t PinyinInitialOf(PinyinState& state, char32_t ch)
{
    const auto cached = state.initials.constFind(ch);
    if (cached != state.initials.cend())
        return *cached;
    if (!state.transliterator && !state.failed) {
        UErrorCode status = U_ZERO_ERROR;
        state.transliterator.reset(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            state.transliterator.reset();
        // A failed creation is remembered, so later characters do not try again; they get 0 and
        // stay unchanged in the output.
        state.failed = !state.transliterator;
    }
    char16_t initial = 0;
    if (state.transliterator) {
        icu::UnicodeString s{static_cast<UChar32>(ch)};
        state.transliterator->transliterate(s);
        // Leading spaces are skipped and the first other character decides: 中 becomes "zhong" and
        // gives Z, while a result that starts with a non-letter gives 0.
        for (int32_t i = 0; i < s.length(); ++i) {
            const char16_t c = s.charAt(i);
            if (c >= u'a' && c <= u'z')
                initial = char16_t(c - u'a' + u'A');
            else if (c >= u'A' && c <= u'Z')
                initial = c;
            if (initial || c != u' ')
                break;
        }
    }
    state.initials.insert(ch, initial);
    return initial;
}

} // namespace

QString GetPinyinInitials(const QString& text)
{
    PinyinState& state = PinyinShared();
    QMutexLocker locker(&state.lock);
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        char32_t ch = text.at(i).unicode();
        int units = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        UErrorCode status = U_ZERO_ERROR;
        const bool han = uscript_getScript(UChar32(ch), &status) == USCRIPT_HAN && U_SUCCESS(status);
        const char16_t initial = han ? PinyinInitialOf(state, ch) : 0;
        if (initial)
            out += QChar(initial);
        else
            out += text.mid(i, units);
        i += units;
    }
    return out;
}

// The function wizard's picker of a "gd" argument: the tagged part to replace (the last one
// when several parts are allowed, else the first) is chosen anew by kind and code through the
// installed picker, then replaces that part or, when its kind differs, is appended.

#include "GdBusinessRecord.h"
#include "GdDataType.h"
#include "KxText.h"

#include <utility>

namespace {

CGdDataType::ArgumentPicker& PickerSlot()
{
    static CGdDataType::ArgumentPicker picker;
    return picker;
}

} // namespace

CGdDataType::ArgumentPicker CGdDataType::SetArgumentPicker(ArgumentPicker picker)
{
    return std::exchange(PickerSlot(), std::move(picker));
}

QString CGdDataType::PickFormulaArgument(int flag, const QString& text)
{
    const bool several = flag != 0;
    QList<int> letters;
    QStringList codes;
    const int count = SplitLetterTaggedParts(text, letters, codes);
    const int at = count == 0 ? -1 : (several ? count - 1 : 0);
    const int letter = at >= 0 ? letters[at] : 0;
    int kind = CGdBusinessRecord::ClassKindFromLetter(char(letter));
    if (kind < 0)
        return text;
    QString code = at >= 0 ? codes[at] : QString();
    if (!PickerSlot() || !PickerSlot()(several, kind, code))
        return text;
    const char tag = CGdBusinessRecord::GetClassLetter(kind);
    const QString part = (tag ? QString(QLatin1Char(tag)) : QString()) + code;
    if (!several || count == 0)
        return part;
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << (letters[i] ? QString(QChar(letters[i])) : QString()) + codes[i];
    if (letters.last() == tag || codes.last().isEmpty())
        parts.last() = part;
    else
        parts << part;
    return JoinStringArray(parts, QStringLiteral("\\"), true);
}

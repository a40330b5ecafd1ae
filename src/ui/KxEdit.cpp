/*
 * Restricts a line edit to texts that fit its value type. A validator owned by the edit hands each
 * changed text back to IsAcceptable, which applies the stored type and limits through
 * CheckTypedValue.
 */
#include "KxEdit.h"

#include "KxTypedValue.h"

#include <QValidator>

namespace {

class CTypedValueValidator final : public QValidator
{
public:
    explicit CTypedValueValidator(const CKxEdit* edit) : QValidator(const_cast<CKxEdit*>(edit)), m_edit(edit) {}
    State validate(QString& input, int&) const override
    {
        // There is no Intermediate answer, so a text must already be acceptable at each step of
        // typing.
        return m_edit->IsAcceptable(input) ? Acceptable : Invalid;
    }

private:
    const CKxEdit* m_edit;
};

} // namespace

CKxEdit::CKxEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new CTypedValueValidator(this));
}

CKxEdit::~CKxEdit() = default;

void CKxEdit::SetValueSpec(const QString& spec, int limit1, int limit2)
{
    m_spec = spec;
    m_limit1 = limit1;
    m_limit2 = limit2;
    // The first word is the kind, so "NUMBER 0" gives "NUMBER". It only chooses the hint for input
    // methods.
    const QString kind = spec.section(QLatin1Char(' '), 0, 0).toUpper();
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (kind == QLatin1String("NUMBER") || kind == QLatin1String("DOUBLE"))
        hints = Qt::ImhFormattedNumbersOnly;
    else if (spec.compare(QLatin1String("STRING DIGIT"), Qt::CaseInsensitive) == 0)
        hints = Qt::ImhDigitsOnly;
    setInputMethodHints(hints);
}

bool CKxEdit::IsAcceptable(const QString& text) const
{
    if (m_spec.isEmpty())
        return true;
    return CheckTypedValue(text, QString(), 0, m_spec, m_limit1, m_limit2);
}

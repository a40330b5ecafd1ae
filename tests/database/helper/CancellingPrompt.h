#pragma once
// A prompt service for runs where nobody answers: every question is cancelled, and the texts
// shown are kept. Installed for its lifetime.

#include "../../support/UnattendedPrompt.h"

#include <QStringList>

class CCancellingPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        shown.append(text);
        return IDCANCEL;
    }

    QStringList shown;
};

#pragma once
// The document of the cash-flow item window (template 103). It holds nothing of its own but
// the opener's parameters, whose entry 0 is the code of the item to select; the item window
// keeps that entry up to date as the selection moves.

#include "VrkDoc.h"

#include <QStringList>

class CCshfDoc : public CVrkDoc
{
public:
    CCshfDoc();
    ~CCshfDoc() override;

    // Opened with parameters: the first is the item to select.
    bool OpenWithParameters(const QStringList& parameters) override;
    // Makes sure the parameters hold at least one entry (an empty code when none was given).
    void LoadOpenParams();
    QStringList* GetOpenParams() { return &m_openParams; }

private:
    QStringList m_openParams;
};

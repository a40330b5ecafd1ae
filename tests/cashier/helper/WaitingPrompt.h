#pragma once
// The prompt of the cashier's second programs: nobody answers, so the lock of another machine
// is waited for (each answer is another try) and every other question is cancelled.

#include "UnattendedPrompt.h"

#include <QThread>

class CWaitingPrompt final : public KxHelperProgram::CUnattendedPrompt
{
public:
    int MessageBox(const QString&, const QString&, unsigned type) override
    {
        if ((type & 0xF) == MB_RETRYCANCEL) {
            QThread::yieldCurrentThread();
            return IDRETRY;
        }
        return IDCANCEL;
    }
};

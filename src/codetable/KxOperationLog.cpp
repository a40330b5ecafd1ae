/*
 * Hands log entries to one replaceable hook held in a function-local static; with none set an
 * entry is dropped, since calling an empty std::function would throw.
 */
#include "KxOperationLog.h"

namespace {

KxOperationLogHook& InstalledLogHook()
{
    static KxOperationLogHook hook;
    return hook;
}

} // namespace

void KxLogOperation(int module, int operation, const QString& note)
{
    if (InstalledLogHook())
        InstalledLogHook()(module, operation, note);
}

KxOperationLogHook SetKxOperationLogHook(KxOperationLogHook hook)
{
    KxOperationLogHook previous = std::move(InstalledLogHook());
    InstalledLogHook() = std::move(hook);
    return previous;
}

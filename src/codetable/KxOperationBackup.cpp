/*
 * Keeps the backup hook in a function-local static, so it exists from its first use, even during
 * start-up.
 */
#include "KxOperationBackup.h"

#include <utility>

namespace {

KxBackupHook& Hook()
{
    static KxBackupHook hook;
    return hook;
}

} // namespace

bool KxBackupBeforeOperation()
{
    return !Hook() || Hook()();
}

KxBackupHook SetKxBackupBeforeOperation(KxBackupHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

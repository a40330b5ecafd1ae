#pragma once
// The operation-log entry of a change to the operators' rights or a coded table: module
// number and operation number (logged as module × 100 + operation) with a note. The
// database layer's log writes it; until that is installed, the entry goes to the hook a
// program or a test sets, or nowhere.

#include <QString>

#include <functional>

void KxLogOperation(int module, int operation, const QString& note);

using KxOperationLogHook = std::function<void(int module, int operation, const QString& note)>;
// Installs the hook; returns the previous one.
KxOperationLogHook SetKxOperationLogHook(KxOperationLogHook hook);

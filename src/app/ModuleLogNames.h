#pragma once
// The names of logged operations as the module descriptors list them: the source that the
// application gives the operation log.

#include <QString>

// The name of operation `code` (module type × 100 + the module's operation number) from the
// registered module of that type; empty when the module or the number is unknown.
QString GetModuleLogFunctionName(int code);

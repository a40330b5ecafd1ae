#include "LedgerExchangeFiles.h"

bool ImportStandardSet(CKxDatabase*, int, const QString&)
{
    return false;
}

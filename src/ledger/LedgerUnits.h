#pragma once
#include <QString>

// The name of unit `code` in the unit table; empty when it is missing or cannot be read.
QString LedgerUnitName(const QString& code);

/*
 * Finds a unit by its exact key and returns the first match's name.
 */
#include "LedgerUnits.h"

#include "KxDw.h"
#include "KxTabArray.h"

QString LedgerUnitName(const QString& code)
{
    CKxDw units;
    CKxTabArray found;
    if (units.LookupUnit(code, CKxTab::MATCH_KEY, &found, nullptr) > 0 && found.size() > 0)
        return found[0].NameValue();
    return QString();
}

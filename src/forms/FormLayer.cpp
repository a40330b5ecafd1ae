#include "FormLayer.h"

#include "FormDefinition.h"
#include "PrintSettings.h"
#include "SystemTables.h"

void InitFormLayer()
{
    KxSystemTableHooks& hooks = CSystemTables::Hooks();
    hooks.createFormTables = [](CKxDatabase* db) { return CreateFormTables(db); };
    hooks.createPrintTables = [](CKxDatabase* db) {
        const bool pages = CPrintSettings::EnsurePageSetTable(db);
        const bool fonts = CPrintSettings::EnsureFontTable(db);
        return pages && fonts;
    };
}

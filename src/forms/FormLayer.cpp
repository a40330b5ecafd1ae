/*
 * Registers the system-management module and hooks the creation of the form and print tables into
 * that of the system tables.
 */
#include "FormLayer.h"

#include "FormDefinition.h"
#include "GlDataType.h"
#include "PrintSettings.h"
#include "SystemTables.h"

void InitFormLayer()
{
    // System management is the first module the program registers.
    CGlDataType::RegisterMaker();
    KxSystemTableHooks& hooks = CSystemTables::Hooks();
    hooks.createFormTables = [](CKxDatabase* db) { return CreateFormTables(db); };
    hooks.createPrintTables = [](CKxDatabase* db) {
        // Both calls run before their results are joined, so a failure with the first table does
        // not skip the second.
        const bool pages = CPrintSettings::EnsurePageSetTable(db);
        const bool fonts = CPrintSettings::EnsureFontTable(db);
        return pages && fonts;
    };
}

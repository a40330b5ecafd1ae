/*
 * Holds the one process-wide pointer to the tools, which starts at a built-in object whose answers
 * are 0 or false.
 */
#include "LedgerTools.h"

ILedgerTools::~ILedgerTools() = default;

double ILedgerTools::GetExchangeRate(CKxDatabase*, const QString&, const QString&)
{
    return 0;
}

bool ILedgerTools::RunTemplateDialog(CKxDatabase*, int, const QString&, const QString&, int, CTemplateChoice*,
                                     QWidget*)
{
    return false;
}

bool ILedgerTools::RunNewTemplateEditor(CKxDatabase*, int*, QWidget*)
{
    return false;
}

namespace {
ILedgerTools g_ledgerToolsNone;
ILedgerTools* g_ledgerTools = &g_ledgerToolsNone;
} // namespace

ILedgerTools* LedgerTools()
{
    return g_ledgerTools;
}

ILedgerTools* SetLedgerTools(ILedgerTools* tools)
{
    // The default object is reported as null, so the result can be passed back to this function to
    // restore the earlier state.
    ILedgerTools* before = g_ledgerTools == &g_ledgerToolsNone ? nullptr : g_ledgerTools;
    g_ledgerTools = tools ? tools : &g_ledgerToolsNone;
    return before;
}

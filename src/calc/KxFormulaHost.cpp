/*
 * Keeps one formula host for the whole process and falls back to a default object, whose answers
 * decline or change nothing, while none is installed.
 */
#include "KxFormulaHost.h"

namespace {

IKxFormulaHost g_defaultFormulaHost;
IKxFormulaHost* g_formulaHost = nullptr;

} // namespace

IKxFormulaHost::~IKxFormulaHost() = default;

int IKxFormulaHost::CallModuleFormulaFunctions(CCaculateChild&, const QString&, const QString&, QString&, int&)
{
    return 0;
}

void IKxFormulaHost::AddModuleVariables(int, CFormulaVarList&)
{
}

QString IKxFormulaHost::PickFormulaParameter(int, int, const QString& text)
{
    return text;
}

bool IKxFormulaHost::LoadReportCells(const QString&, const QString&, const QString&, int&, int&, QStringList&)
{
    return false;
}

IKxFormulaHost& KxFormulaHost()
{
    return g_formulaHost ? *g_formulaHost : g_defaultFormulaHost;
}

// Stores just the pointer: the caller keeps ownership and must replace the host before destroying
// it. Null restores the default.
IKxFormulaHost* SetKxFormulaHost(IKxFormulaHost* host)
{
    IKxFormulaHost* previous = g_formulaHost;
    g_formulaHost = host;
    return previous;
}

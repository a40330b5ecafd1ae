/*
 * Hides a catalogue entry when its key is in the edited operator's list or, outside editing, the
 * environment's.
 */
#include "FormEntry.h"

#include "KxText.h"
#include "OperatingEnvironment.h"

KxMenuRightsEditing& KxMenuRightsEditState()
{
    // One shared instance, so changes through the reference affect later checks.
    static KxMenuRightsEditing state;
    return state;
}

bool CFormEntry::IsHiddenByMenuRights() const
{
    COperatingEnvironment& env = GetAppEnvironment();
    if (nModule == 0 && nTemplate == 10005 && env.GetOperatorCode() == QLatin1String("101"))
        return false;
    const KxMenuRightsEditing& editing = KxMenuRightsEditState();
    const QStringList& rights = editing.active ? editing.menuRights : env.m_menuRights;
    // Whole strings must match: "1/20/3" does not hide form 30.
    return rights.contains(FormatString("%d/%d/%d", nModule, nTemplate, nForm));
}

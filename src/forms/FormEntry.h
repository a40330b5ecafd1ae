#pragma once
// One entry of a module's form catalogue: a plain command, a group heading, or a form that
// opens a document through a registered document template (nKey), stored under nTemplate.

#include <QString>
#include <QStringList>

class CFormEntry
{
public:
    void Clear() { *this = CFormEntry(); }
    // Whether "module/template/form" is among the menu items withheld from the operator (the
    // edited operator's while menu rights are being edited). The operators-and-rights item of
    // system management is never withheld from the administrator "101".
    bool IsHiddenByMenuRights() const;

    int nForm = 0;
    // nPrintFlags of the stored definition, copied in by the grid document.
    int nPrintFlags = 0;
    QString sName;
    QString sTitle;
    int bQueryOnly = 0;
    QString sRightCode;
    int nIcon = 0;
    int bHasRight = 1;
    int bDeletable = 0;
    int nModule = 0;
    int nKey = 0;
    int nTemplate = 0;
    int bCopyable = 0;
    int bVisible = 1;
    int bIsDocument = 1;
    int nParentKey = 0;
};

// The menu-rights editing mode of the function box: while it is on, the catalogue keeps the
// entries withheld from the edited operator and shows his menu rights as check marks.
struct KxMenuRightsEditing
{
    bool active = false;
    QString operatorCode;
    QStringList menuRights;
};
KxMenuRightsEditing& KxMenuRightsEditState();

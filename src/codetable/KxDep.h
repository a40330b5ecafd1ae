#pragma once
// Departments, one class for two modules by the table variant: 6 the payroll departments
// (GzDep), 21 the departments that use and manage fixed assets (GdDep). Each department is
// public or private to one accounting unit.

#include "KxTab.h"

class CKxDep : public CKxTab
{
    KX_DECLARE_TAB(CKxDep)

public:
    CKxDep();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    bool IsUnitRestricted() const override { return true; }
    // Payroll departments with sub-departments cannot be chosen.
    bool OnlyLeavesUsable(int variant) const override { return variant == 6; }
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }

    // GetOption has no variant: the table's variant is kept in the object.
    int m_nVariant = 6;
};

/*
 * Declares a table class whose records form a tree through a parent code, while storage is left to
 * CKxTab.
 */
#pragma once
// The national standard categories of fixed assets (table GDGB), a tree.

#include "KxTab.h"

class CGdGb : public CKxTab
{
    KX_DECLARE_TAB(CGdGb)

public:
    // These follow the order of DeclareTextColumns, so a column inserted there shifts the numbers
    // after it.
    static constexpr int kCode = 2000, kName = 2001, kParent = 2002, kMeasure = 2003, kNote = 2004;

    CGdGb();

    QString GetTableName(int variant = 0) const override;
    QString GetCaption(int variant = 0) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    // FNO is the same column that kParent addresses in a loaded record.
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
};

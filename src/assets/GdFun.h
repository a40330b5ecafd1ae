/*
 * Declares a table class that only describes its table and leaves loading and saving to CKxTab.
 */
#pragma once
// The uses of fixed assets (table GDFUN).

#include "KxTab.h"

class CGdFun : public CKxTab
{
    KX_DECLARE_TAB(CGdFun)

public:
    // The numbers from 2000 up follow the column order in DeclareTextColumns: KNO, NA, NT.
    static constexpr int kCode = 2000, kName = 2001, kNote = 2002;

    CGdFun();

    QString GetTableName(int variant = 0) const override;
    QString GetCaption(int variant = 0) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    QString GetNameColumn() const override { return QStringLiteral("NA"); }
};

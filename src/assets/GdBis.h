#pragma once
// The acquisition ways (variant 0, table GDBIS) and retirement reasons (variant 1, GDOUT) of
// fixed assets: one class, the table's variant chooses the table.

#include "KxTab.h"

class CGdBis : public CKxTab
{
    KX_DECLARE_TAB(CGdBis)

public:
    static constexpr int kCode = 2000, kName = 2001, kNote = 2002;

    explicit CGdBis(int variant = 0);

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    QString GetNameColumn() const override { return QStringLiteral("NA"); }

    // GetOption has no variant: the table's variant is kept in the object.
    int m_nVariant = 0;
};

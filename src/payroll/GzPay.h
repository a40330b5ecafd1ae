#pragma once
// The paying agencies (table GzPay, 工资代发机构): the banks or offices that pay the wages
// out, a hierarchy under the parent column FNO.

#include "KxTab.h"

class CGzPay : public CKxTab
{
    KX_DECLARE_TAB(CGzPay)

public:
    CGzPay();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetParentColumn() const override { return QStringLiteral("FNO"); }
};

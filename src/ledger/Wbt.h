#pragma once
// The foreign currencies of the ledger (table WBT): code, name, unit of value and the account
// of exchange gains and losses. An account with foreign-currency accounting names its currency
// by the code.

#include "KxTab.h"

class CWbt : public CKxTab
{
    KX_DECLARE_TAB(CWbt)

public:
    CWbt();

    QString GetTableName(int variant) const override;
    QString GetCaption(int variant) const override;
    int GetOption(QObject* context, int question) const override;
    QString GetTemplateWord(int variant, const QString& key) const override;
    int DeclareTextColumns(QStringList* defs) const override;
    QString GetCodeColumn(QString* widths = nullptr, int* flags = nullptr) const override;
    // The unit of value is required in an import as the name is.
    int CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                     int option) override;

    QString& UnitOfValue() { return TextValue(kUnit); }
    static constexpr int kUnit = 2002;
    static constexpr int kGainAccount = 2003;
};

// The module that owns the tables both ledgers share: 1 when the double-entry ledger is
// registered, else 2.
int SharedLedgerModule();
